#include "platform/foundation/UnicodeText.h"

#include <gtest/gtest.h>

using namespace platform::foundation;

namespace {

// "é" composed (U+00E9) and decomposed (e + U+0301).
constexpr const char* kComposed = "Caf\xC3\xA9";
constexpr const char* kDecomposed = "Cafe\xCC\x81";

TEST(UnicodeText, CanonicallyEquivalentTextsAreEqual) {
    EXPECT_TRUE(canonicallyEqual(kComposed, kDecomposed));
    EXPECT_FALSE(canonicallyEqual(kComposed, "Cafe"));
    EXPECT_TRUE(canonicallyEqual("", ""));
    EXPECT_EQ(canonicalForm(kDecomposed), kComposed);
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicallyContains(c.haystack, c.needle), c.found);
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
