// One line of text cut to a width with an ellipsis: at its end ("A long ti…") or in its middle
// ("A lon…title"), whole characters (grapheme clusters) only. Outside text (other applications'
// window titles) can be any length, so the cut is found by bisection over the character
// boundaries on one pass of the line's glyph positions, never by measuring shorter and shorter
// copies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/TextRuns.h"

namespace platform::ui {

// Byte offsets of the character (grapheme cluster) boundaries of `text`, 0 and its size
// included.
std::vector<std::size_t> characterBoundaries(std::string_view text);

enum class TruncationMode { head, middle, tail };

// `line` as it fits in `width` points in `font`: itself when it fits, else cut where `mode`
// says with "…" in the cut, as many characters kept as fit; "…" alone when none does, and ""
// when not even that fits.
std::string truncatedLine(std::string_view line, const Font& font, double width,
                          TruncationMode mode = TruncationMode::tail);
// The same for a line with bold runs (as `StyledText` holds them): the kept characters keep
// their faces, and the "…" takes the face of the first character it stands for.
StyledText truncatedLine(std::string_view line, std::span<const TextRange> bold, const Font& font,
                         double width, TruncationMode mode = TruncationMode::tail);

}  // namespace platform::ui
