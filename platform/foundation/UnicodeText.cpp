#include "platform/foundation/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace platform::foundation {

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString nfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : out;
}

bool isWhitespaceOrNewline(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Character (grapheme cluster) boundaries of one text; ICU's iterators are not thread-safe,
// so each thread keeps its own.
icu::BreakIterator* characterBreaks(const icu::UnicodeString& text) {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    if (iterator) iterator->setText(text);
    return iterator.get();
}

// ASCII texts take a path of their own: an ASCII text is already in canonical form, its case
// mapping and its white space are ASCII's, and its only character of more than one byte is
// CR LF. The answers are the same as ICU's; only the conversions are saved.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isASCIIWhitespaceOrNewline(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a character boundary lies before `at` in an ASCII text: everywhere but inside CR LF.
bool isASCIIBoundary(std::string_view text, std::size_t at) {
    return at == 0 || at >= text.size() || !(text[at - 1] == '\r' && text[at] == '\n');
}

bool asciiContains(std::string_view haystack, std::string_view needle) {
    for (auto at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + 1)) {
        if (isASCIIBoundary(haystack, at) && isASCIIBoundary(haystack, at + needle.size())) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = fromUTF8(text);
    u.toLower(icu::Locale::getRoot());
    return toUTF8(u);
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    if (isASCII(text)) {
        std::size_t start = 0;
        std::size_t end = text.size();
        while (start < end && isASCIIWhitespaceOrNewline(text[start])) ++start;
        while (end > start && isASCIIWhitespaceOrNewline(text[end - 1])) --end;
        return std::string(text.substr(start, end - start));
    }
    const icu::UnicodeString u = fromUTF8(text);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && isWhitespaceOrNewline(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t prev = u.moveIndex32(end, -1);
        if (!isWhitespaceOrNewline(u.char32At(prev))) break;
        end = prev;
    }
    return toUTF8(icu::UnicodeString(u, start, end - start));
}

std::string canonicalForm(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    return toUTF8(nfc(fromUTF8(text)));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two ASCII texts are canonically equal exactly when their bytes are. (One ASCII text can
    // still equal a non-ASCII one: the Kelvin sign's canonical form is "K".)
    if (isASCII(a) && isASCII(b)) return false;
    return nfc(fromUTF8(a)) == nfc(fromUTF8(b));
}

bool canonicallyContains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    if (isASCII(haystack) && isASCII(needle)) return asciiContains(haystack, needle);
    const icu::UnicodeString hay = nfc(fromUTF8(haystack));
    const icu::UnicodeString pin = nfc(fromUTF8(needle));
    if (pin.isEmpty()) return false;
    icu::BreakIterator* breaks = characterBreaks(hay);
    for (int32_t at = hay.indexOf(pin); at >= 0; at = hay.indexOf(pin, at + 1)) {
        if (breaks == nullptr) return true;
        if (breaks->isBoundary(at) && breaks->isBoundary(at + pin.length())) return true;
    }
    return false;
}

}  // namespace platform::foundation
