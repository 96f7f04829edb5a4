/*
 * Checks the text helpers against Unicode rules. canonicallyEqual and canonicallyContains compare
 * texts by their canonical (composed) form, so different byte spellings of the same character
 * match. Containment also counts only matches made of whole characters. lowercased and
 * trimmingWhitespaceAndNewlines are checked beyond ASCII. ASCII-only texts are answered on a path
 * of their own, so several tests repeat a case with a non-ASCII letter added and expect both paths
 * to give the same answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/UnicodeText.h"

using namespace platform::foundation;

namespace {

// "é" composed (U+00E9) and decomposed (e + U+0301).
constexpr const char* kComposed = "Caf\xC3\xA9";
// The two spellings differ in length (5 bytes against 6), so only normalization can make them
// equal.
constexpr const char* kDecomposed = "Cafe\xCC\x81";

TEST(UnicodeText, CanonicallyEquivalentTextsAreEqual) {
    EXPECT_TRUE(canonicallyEqual(kComposed, kDecomposed));
    EXPECT_FALSE(canonicallyEqual(kComposed, "Cafe"));
    // Two empty texts are equal, whereas an empty needle is never contained, not even in an empty
    // text.
    EXPECT_TRUE(canonicallyEqual("", ""));
    // The composed spelling is the canonical one: the 6-byte input comes back as kComposed.
    EXPECT_EQ(canonicalForm(kDecomposed), kComposed);
}

// In "match may not split a character", the bytes "ab" begin the text, but b carries the combining
// accent, so that match would end inside a character. A CR LF pair likewise counts as one
// character, so only the whole pair matches.
TEST(UnicodeText, ContainmentComparesCanonicalFormsAndWholeCharacters) {
    struct Case {
        const char* name;
        const char* haystack;
        const char* needle;
        bool found;
    } cases[] = {
        {"plain", "Report.pdf - Viewer", "Report", true},
        {"decomposed needle in composed text", "Le Caf\xC3\xA9 du coin", kDecomposed, true},
        {"composed needle in decomposed text", "Le Cafe\xCC\x81 du coin", kComposed, true},
        {"base letter does not match accented letter", "Caf\xC3\xA9", "Cafe", false},
        {"match may not split a character", "ab\xCC\x81", "ab", false},
        {"empty needle is found nowhere", "anything", "", false},
        {"empty needle in empty text", "", "", false},
        {"needle longer than text", "ab", "abc", false},
        {"later occurrence counts", "ab\xCC\x81 ab", "ab", true},
        {"different case", "Report", "report", false},
        {"CR of a CR LF", "a\r\nb", "a\r", false},
        {"LF of a CR LF", "a\r\nb", "\nb", false},
        {"whole CR LF", "a\r\nb", "\r\n", true},
        {"lone CR", "a\rb", "a\r", true},
        {"later occurrence beside a CR LF", "a\r\n a\r", "a\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicallyContains(c.haystack, c.needle), c.found);
        // The same with a letter outside ASCII in the text: ASCII texts take a path of their own.
        EXPECT_EQ(canonicallyContains(std::string(c.haystack) + " \xC3\xA9", c.needle), c.found);
    }
}

TEST(UnicodeText, AnAsciiTextMayEqualANonAsciiOne) {
    // A one-character ASCII text can equal a multi-byte text, so the ASCII path cannot settle
    // equality by comparing bytes alone.
    EXPECT_TRUE(canonicallyEqual("K", "\xE2\x84\xAA"));  // the Kelvin sign's canonical form
    const std::string greekQuestionMark = "\xCD\xBE";    // its canonical form is a semicolon
    EXPECT_TRUE(canonicallyEqual("a;b", "a" + greekQuestionMark + "b"));
    EXPECT_FALSE(canonicallyEqual("Notes", "notes"));
}

// ASCII texts skip ICU. Each answer is checked against the ICU path, reached by adding a
// letter outside ASCII ("\xC3\xA9", é) that the answer keeps apart.
TEST(UnicodeText, AsciiTextsGetTheAnswersOfTheUnicodeRules) {
    const std::string accent = "\xC3\xA9";
    // All 128 codes are tried, controls and NUL included; the Q keeps a letter between the copies
    // of c, so trimming can never empty the text.
    for (int code = 0; code < 0x80; ++code) {
        const std::string c(1, static_cast<char>(code));
        SCOPED_TRACE("character " + std::to_string(code));
        EXPECT_EQ(lowercased(c + "Q") + accent, lowercased(c + "Q" + accent));
        EXPECT_EQ(canonicalForm(c + "Q"), c + "Q");
        const std::string unicode = trimmingWhitespaceAndNewlines(c + "Q" + accent + c);
        // Under the Unicode rules, c is either trimmed from both ends or kept at both; any other
        // result would leave nothing to compare against.
        ASSERT_TRUE(unicode == "Q" + accent || unicode == c + "Q" + accent + c) << unicode;
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c + "Q" + c),
                  unicode == "Q" + accent ? "Q" : c + "Q" + c);
    }
}

TEST(UnicodeText, LowercasesBeyondAscii) {
    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
    EXPECT_EQ(lowercased("NOTES"), "notes");
    EXPECT_EQ(lowercased("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // ΣΟ -> σο (root rules)
}

TEST(UnicodeText, TrimsUnicodeWhitespaceAndNewlinesAtBothEnds) {
    struct Case {
        const char* name;
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"ascii", "  \t Notes \n", "Notes"},
        {"no-break space and ideographic space", "\xC2\xA0Notes\xE3\x80\x80", "Notes"},
        {"line separator and next line", "\xE2\x80\xA8Notes\xC2\x85", "Notes"},
        {"inner space kept", " a b ", "a b"},
        {"only white space", " \n\t ", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.trimmed);
    }
}

}  // namespace
