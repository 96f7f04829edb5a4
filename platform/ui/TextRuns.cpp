/*
 * Turns `**` markup into a plain string with bold byte ranges. It also brings any set of ranges to
 * the form `StyledText` requires, slices ranges to a window, and measures text that has runs.
 * Parsing ends with `normalizedRuns`, which snaps ranges to the boundaries from
 * `characterBoundaries`. Measuring splits the text with `forEachPiece`, measures each piece in its
 * own face, and falls back to the single-face functions when there are no runs.
 */
#include "platform/ui/TextRuns.h"

#include <algorithm>

#include "platform/ui/TextTruncation.h"

namespace platform::ui {

namespace {

constexpr std::string_view kMarker = "**";

}  // namespace

StyledText parseBoldMarkers(std::string_view marked) {
    StyledText out;
    out.text.reserve(marked.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t open = marked.find(kMarker, at);
        if (open == std::string_view::npos) break;
        // The closing marker is sought only after the opening one, so "***" has no close and stays
        // as written.
        const std::size_t close = marked.find(kMarker, open + kMarker.size());
        if (close == std::string_view::npos) break;  // unmatched: kept as written
        out.text += marked.substr(at, open - at);
        const std::size_t begin = out.text.size();
        out.text += marked.substr(open + kMarker.size(), close - open - kMarker.size());
        if (out.text.size() > begin) out.bold.push_back({begin, out.text.size()});
        at = close + kMarker.size();
    }
    out.text += marked.substr(at);
    // Empty pairs add no run, but neighbouring pairs can still touch: "**a****b**" gives runs
    // {0,1} and {1,2}, which are joined here into {0,2}.
    out.bold = normalizedRuns(out.text, std::move(out.bold));
    return out;
}

std::vector<TextRange> normalizedRuns(std::string_view text, std::vector<TextRange> runs) {
    std::erase_if(runs,
                  [&](const TextRange& r) { return r.begin >= std::min(r.end, text.size()); });
    if (runs.empty()) return runs;
    const std::vector<std::size_t> bounds = characterBoundaries(text);  // 0 and size included
    for (TextRange& r : runs) {
        // begin moves down to the last boundary at or before it, and end moves up to the first at
        // or after it. The bounds hold 0 and the size, so both lookups always find one.
        r.begin = *std::prev(std::upper_bound(bounds.begin(), bounds.end(), r.begin));
        r.end = *std::lower_bound(bounds.begin(), bounds.end(), std::min(r.end, text.size()));
    }
    std::sort(runs.begin(), runs.end(),
              [](const TextRange& a, const TextRange& b) { return a.begin < b.begin; });
    std::vector<TextRange> out;
    for (const TextRange& r : runs) {
        // The `<=` joins runs that touch as well as runs that overlap.
        if (!out.empty() && r.begin <= out.back().end) {
            out.back().end = std::max(out.back().end, r.end);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<TextRange> runsWithin(std::span<const TextRange> runs, std::size_t begin,
                                  std::size_t end) {
    std::vector<TextRange> out;
    for (const TextRange& r : runs) {
        const std::size_t b = std::max(r.begin, begin), e = std::min(r.end, end);
        // Each run is clipped to the window and rebased: run {2,6} within [4,10) becomes {0,2}.
        if (b < e) out.push_back({b - begin, e - begin});
    }
    return out;
}

namespace typeface {

double width(std::string_view text, std::span<const TextRange> bold, const Font& font) {
    // With no runs, the text is measured in one call as before.
    if (bold.empty()) return width(text, font);
    double sum = 0;
    forEachPiece(text, bold, [&](std::string_view piece, bool isBold) {
        sum += width(piece, isBold ? font.bold() : font);
    });
    return sum;
}

std::vector<double> offsets(std::string_view text, std::span<const TextRange> bold,
                            const Font& font) {
    if (bold.empty()) return offsets(text, font);
    // -1 marks a position the glyph pass gives no offset for. The truncation code skips those
    // boundaries.
    std::vector<double> out(text.size() + 1, -1);
    std::size_t at = 0;
    double x = 0;
    forEachPiece(text, bold, [&](std::string_view piece, bool isBold) {
        const std::vector<double> own = offsets(piece, isBold ? font.bold() : font);
        for (std::size_t i = 0; i <= piece.size(); ++i)
            if (own[i] >= 0) out[at + i] = x + own[i];
        at += piece.size();
        x += own[piece.size()];
    });
    return out;
}

}  // namespace typeface

}  // namespace platform::ui
