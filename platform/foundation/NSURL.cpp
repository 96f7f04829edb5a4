/*
 * Checks a text as an absolute URI in one pass: a letter-led scheme before the first colon, then
 * only URI characters or complete percent escapes.
 */
#include "platform/foundation/NSURL.h"

#include <cstring>

namespace platform::foundation {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unreserved characters, general and sub-delimiters of RFC 3986; '%' is checked on its own.
bool isURIChar(char c) {
    // strchr matches the string's terminator, so '\0' must be excluded on its own.
    return isAlpha(c) || isDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c));
}

}  // namespace

std::optional<NSURL> NSURL::URLWithString(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] == '%') {
            // A '%' needs two hex digits after it: "a:%4" fails, while "a:%41" (size 5, i 2)
            // passes and skips to the next character.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return std::nullopt;
            }
            i += 2;
        } else if (!isURIChar(text[i])) {
            return std::nullopt;
        }
    }
    return NSURL(std::string(text), colon);
}

}  // namespace platform::foundation
