// Bold runs of a text: byte ranges of it drawn in the bold face of the font in force, and the
// `**…**` markers that localized strings put around them. A text with runs measures as the sum
// of its pieces, each measured alone in its own face, so the width cache keeps its key of face,
// size and text; a text without runs is one piece and measures exactly as before.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"

namespace platform::ui {

// The bytes [begin, end) of a text.
struct TextRange {
    std::size_t begin = 0, end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A text and its bold runs: sorted, disjoint, not touching, not empty, on character (grapheme
// cluster) boundaries of `text`.
struct StyledText {
    std::string text;
    std::vector<TextRange> bold;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// `marked` without its `**` markers, each pair of them making the text between a bold run. A
// `**` with no closing one after it stays as written; a pair around nothing ("****") is
// removed and makes no run.
StyledText parseBoldMarkers(std::string_view marked);

// `runs` made to hold as `StyledText` says for `text`: cut to its length, widened to whole
// characters, sorted, overlapping and touching runs joined, empty ones dropped.
std::vector<TextRange> normalizedRuns(std::string_view text, std::vector<TextRange> runs);

// The parts of `runs` within the bytes [begin, end), as ranges from `begin`.
std::vector<TextRange> runsWithin(std::span<const TextRange> runs, std::size_t begin,
                                  std::size_t end);

// Calls `piece(part, bold)` for each part of `text` in order, the runs of `bold` (as
// `StyledText` holds them) bold and the text between them plain. A text without runs is one
// plain part, an empty one included.
template <class Piece>
void forEachPiece(std::string_view text, std::span<const TextRange> bold, Piece piece) {
    std::size_t at = 0;
    for (const TextRange& run : bold) {
        if (run.begin > at) piece(text.substr(at, run.begin - at), false);
        piece(text.substr(run.begin, run.end - run.begin), true);
        at = run.end;
    }
    if (at < text.size() || bold.empty()) piece(text.substr(at), false);
}

namespace typeface {
// The advance width of `text` on one line with its runs in `font.bold()` and the rest in
// `font`: the sum of its pieces' widths.
double width(std::string_view text, std::span<const TextRange> bold, const Font& font);
// As `offsets(text, font)`, each piece's positions in its own face, after the pieces before it.
std::vector<double> offsets(std::string_view text, std::span<const TextRange> bold,
                            const Font& font);
}  // namespace typeface

}  // namespace platform::ui
