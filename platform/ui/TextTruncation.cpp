#include "platform/ui/TextTruncation.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::ui {

namespace {

constexpr std::string_view kEllipsis = "…";

}  // namespace

// ICU's break iterators are not thread-safe: one per thread.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    std::vector<std::size_t> out;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) {
        iterator->setText(ut, status);
        for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next())
            out.push_back(static_cast<std::size_t>(b));
    }
    utext_close(ut);
    if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
    if (out.back() != text.size()) out.push_back(text.size());
    return out;
}

namespace {

// The largest n in [0, count] for which `fits(n)` holds, `fits` falling from true to false
// as n grows (n = 0 is not asked; answered when nothing larger fits).
template <class Fits>
std::size_t largestFitting(std::size_t count, Fits fits) {
    std::size_t low = 0, high = count;  // fits(low) assumed, fits(high + 1) false
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

std::string truncatedLine(std::string_view line, const Font& font, double width,
                          TruncationMode mode) {
    return truncatedLine(line, {}, font, width, mode).text;
}

StyledText truncatedLine(std::string_view line, std::span<const TextRange> bold, const Font& font,
                         double width, TruncationMode mode) {
    if (typeface::width(line, bold, font) <= width) {
        return {std::string(line), {bold.begin(), bold.end()}};
    }
    auto isBold = [&](std::size_t byte) {
        return std::any_of(bold.begin(), bold.end(),
                           [&](const TextRange& r) { return r.begin <= byte && byte < r.end; });
    };
    const double plainMarker = typeface::width(kEllipsis, font);
    const double boldMarker = bold.empty() ? plainMarker : typeface::width(kEllipsis, font.bold());
    auto markerWidth = [&](std::size_t cut) { return isBold(cut) ? boldMarker : plainMarker; };
    if (markerWidth(0) > width) return {};
    const std::vector<double> x = typeface::offsets(line, bold, font);
    std::vector<std::size_t> bounds = characterBoundaries(line);
    // A boundary that the glyph pass does not know (inside a cluster of its own) is skipped.
    std::erase_if(bounds, [&](std::size_t b) { return x[b] < 0; });
    const std::size_t characters = bounds.size() - 1;
    const double total = x[line.size()];
    // Kept characters from the start (`head`) and from the end (`tail`) for `n` kept in all.
    auto split = [&](std::size_t n) -> std::pair<std::size_t, std::size_t> {
        switch (mode) {
            case TruncationMode::tail:
                return {n, 0};
            case TruncationMode::head:
                return {0, n};
            case TruncationMode::middle:
                return {(n + 1) / 2, n / 2};
        }
        return {n, 0};
    };
    // The first byte the ellipsis stands for, when `n` characters are kept.
    auto cutAt = [&](std::size_t n) { return bounds[split(n).first]; };
    auto keptWidth = [&](std::size_t n) {
        const auto [head, tail] = split(n);
        return x[bounds[head]] + (total - x[bounds[characters - tail]]);
    };
    std::size_t n = largestFitting(characters - 1, [&](std::size_t k) {
        return keptWidth(k) <= width - markerWidth(cutAt(k));
    });
    // Glyph positions add up to the measured width only to rounding: check the result itself.
    while (true) {
        const auto [head, tail] = split(n);
        const std::size_t tailStart = bounds[characters - tail];
        StyledText out{std::string(line.substr(0, bounds[head])), {}};
        out.bold = runsWithin(bold, 0, bounds[head]);
        if (isBold(bounds[head]))
            out.bold.push_back({out.text.size(), out.text.size() + kEllipsis.size()});
        out.text += kEllipsis;
        for (TextRange r : runsWithin(bold, tailStart, line.size())) {
            r.begin += out.text.size();
            r.end += out.text.size();
            out.bold.push_back(r);
        }
        out.text += line.substr(tailStart);
        out.bold = normalizedRuns(out.text, std::move(out.bold));
        if (n == 0 || typeface::width(out.text, out.bold, font) <= width) return out;
        --n;
    }
}

}  // namespace platform::ui
