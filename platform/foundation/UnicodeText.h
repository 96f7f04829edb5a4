// Texts compared as Unicode text: canonically equivalent texts (a composed "é" and "e" with a
// combining accent) are equal, case mapping and white space follow Unicode, not ASCII. Every
// comparison of titles, names and bundle identifiers goes through these helpers.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

// Lower case by the root locale's rules (no language-specific tailoring).
std::string lowercased(std::string_view text);

// Without the Unicode white space and line separators at both ends (space separators, line
// and paragraph separators, U+0009 to U+000D and U+0085).
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// The canonical (NFC) form of a text; invalid UTF-8 sequences become U+FFFD.
std::string canonicalForm(std::string_view text);

// True when both texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// True when `needle` occurs in `haystack` as whole characters (a match never splits an accented
// letter or other grapheme cluster), comparing canonical forms. An empty needle is found
// nowhere, as the platform's text search finds no range for it.
bool canonicallyContains(std::string_view haystack, std::string_view needle);

}  // namespace platform::foundation
