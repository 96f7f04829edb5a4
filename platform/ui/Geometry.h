// Geometry of the view toolkit, in points: alignments, edge insets, the size a parent proposes
// to a child (a side may be left open, "ideal size", or infinite, "as much as you like") and the
// small helpers of layout. Rectangles are the platform's CGRect, origin at the top left.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/cg/CGGeometry.h"

namespace platform::ui {

using platform::cg::CGPoint;
using platform::cg::CGRect;
using platform::cg::CGSize;

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    friend bool operator==(const Alignment&, const Alignment&) = default;
};
namespace alignment {
inline constexpr Alignment center{};
inline constexpr Alignment leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment bottomTrailing{HorizontalAlignment::trailing, VerticalAlignment::bottom};
}  // namespace alignment

// Which edges a padding applies to.
enum Edges : std::uint8_t {
    kTop = 1,
    kLeading = 2,
    kBottom = 4,
    kTrailing = 8,
    kHorizontal = kLeading | kTrailing,
    kVertical = kTop | kBottom,
    kAllEdges = kHorizontal | kVertical,
};

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static EdgeInsets on(std::uint8_t edges, double length) {
        return {edges & kTop ? length : 0, edges & kLeading ? length : 0,
                edges & kBottom ? length : 0, edges & kTrailing ? length : 0};
    }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// What a parent offers a child: an absent side asks for the child's ideal length.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// A point of a rectangle in unit coordinates: (0.5, 0.5) is its centre.
struct UnitPoint {
    double x = 0.5, y = 0.5;
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

}  // namespace platform::ui
