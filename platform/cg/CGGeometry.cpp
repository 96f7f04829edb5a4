/*
 * Implements the rectangle functions by first standardising each input, so a negative width or
 * height moves the origin to the other edge, then working on plain minimum and maximum edges. A
 * rectangle whose origin is infinite is the null rectangle: the tests and set operations check for
 * it before any arithmetic, and empty intersections and overshooting insets answer it. The
 * describe overloads format values as text with printf-style %g.
 */
#include "platform/cg/CGGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform::cg {

// CGRectIsNull reads only the origin, so the zero size here never matters.
const CGRect CGRectNull = {
    {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};

// Moves each negative side's origin to its other edge: (10, 0, -4, 5) becomes (6, 0, 4, 5). A NaN
// side fails the < 0 test and is kept as it is.
CGRect CGRectStandardize(const CGRect& rect) {
    CGRect r = rect;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

CGFloat CGRectGetMinX(const CGRect& rect) { return CGRectStandardize(rect).origin.x; }
CGFloat CGRectGetMinY(const CGRect& rect) { return CGRectStandardize(rect).origin.y; }
CGFloat CGRectGetMaxX(const CGRect& rect) {
    const CGRect r = CGRectStandardize(rect);
    return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(const CGRect& rect) {
    const CGRect r = CGRectStandardize(rect);
    return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidX(const CGRect& rect) {
    const CGRect r = CGRectStandardize(rect);
    return r.origin.x + r.size.width / 2;
}
CGFloat CGRectGetMidY(const CGRect& rect) {
    const CGRect r = CGRectStandardize(rect);
    return r.origin.y + r.size.height / 2;
}
CGFloat CGRectGetWidth(const CGRect& rect) { return std::fabs(rect.size.width); }
CGFloat CGRectGetHeight(const CGRect& rect) { return std::fabs(rect.size.height); }

// Either coordinate at plus or minus infinity makes the rectangle null, whatever its size.
bool CGRectIsNull(const CGRect& rect) {
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

bool CGRectIsEmpty(const CGRect& rect) {
    // `!(w > 0)` is also true for NaN sizes.
    return CGRectIsNull(rect) || !(std::fabs(rect.size.width) > 0) ||
           !(std::fabs(rect.size.height) > 0);
}

// Two null rectangles are equal whatever their sizes; otherwise a NaN field makes the member-wise
// == false, even for a rectangle compared with itself.
bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}

// Half-open: (0, 0, 10, 10) holds (0, 0) but not (10, 5).
bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point) {
    if (CGRectIsNull(rect)) return false;
    const CGRect r = CGRectStandardize(rect);
    return point.x >= r.origin.x && point.x < r.origin.x + r.size.width && point.y >= r.origin.y &&
           point.y < r.origin.y + r.size.height;
}

// A zero-sized inner rectangle on the outer edge still counts as contained.
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
    const CGRect o = CGRectStandardize(outer);
    const CGRect i = CGRectStandardize(inner);
    return i.origin.x >= o.origin.x && i.origin.y >= o.origin.y &&
           i.origin.x + i.size.width <= o.origin.x + o.size.width &&
           i.origin.y + i.size.height <= o.origin.y + o.size.height;
}

namespace {

bool hasNaN(const CGRect& r) {
    return std::isnan(r.origin.x) || std::isnan(r.origin.y) || std::isnan(r.size.width) ||
           std::isnan(r.size.height);
}

}  // namespace

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    // A rectangle with a NaN (another application's garbage frame) covers no area.
    if (CGRectIsNull(a) || CGRectIsNull(b) || hasNaN(a) || hasNaN(b)) return CGRectNull;
    const CGRect r1 = CGRectStandardize(a);
    const CGRect r2 = CGRectStandardize(b);
    const CGFloat minX = std::max(r1.origin.x, r2.origin.x);
    const CGFloat minY = std::max(r1.origin.y, r2.origin.y);
    const CGFloat maxX = std::min(r1.origin.x + r1.size.width, r2.origin.x + r2.size.width);
    const CGFloat maxY = std::min(r1.origin.y + r1.size.height, r2.origin.y + r2.size.height);
    // The negated tests also catch NaN edges and rectangles that only touch: (0, 0, 10, 10) with
    // (10, 0, 5, 5) gives minX = maxX = 10 and so the null rectangle, while with (5, 5, 10, 10) it
    // gives (5, 5, 5, 5).
    if (!(maxX > minX) || !(maxY > minY)) return CGRectNull;
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return !CGRectIsNull(CGRectIntersection(a, b));
}

CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    // A null input returns the other one standardised, so the union of two nulls stays null.
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    const CGRect r1 = CGRectStandardize(a);
    const CGRect r2 = CGRectStandardize(b);
    const CGFloat minX = std::min(r1.origin.x, r2.origin.x);
    const CGFloat minY = std::min(r1.origin.y, r2.origin.y);
    const CGFloat maxX = std::max(r1.origin.x + r1.size.width, r2.origin.x + r2.size.width);
    const CGFloat maxY = std::max(r1.origin.y + r1.size.height, r2.origin.y + r2.size.height);
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    CGRect r = CGRectStandardize(rect);
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

// Negative insets grow the rectangle. A side that ends at exactly 0 stays as an empty rectangle:
// (0, 0, 10, 10) inset by 5 gives (5, 5, 0, 0), by 6 the null rectangle.
CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    CGRect r = CGRectStandardize(rect);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
    return r;
}

// %g keeps six significant digits, so 1234567 prints as 1.23457e+06; snprintf cuts off text that
// would overflow the buffer.
std::string describe(const CGPoint& point) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", point.x, point.y);
    return text;
}

std::string describe(const CGSize& size) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g x %g)", size.width, size.height);
    return text;
}

std::string describe(const CGRect& rect) {
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g, %g x %g)", rect.origin.x, rect.origin.y,
                  rect.size.width, rect.size.height);
    return text;
}

}  // namespace platform::cg
