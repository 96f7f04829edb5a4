// The platform's plane geometry: points, sizes and rectangles of doubles in points, with the
// platform's rectangle functions (which treat a rectangle of negative width or height as the
// same rectangle standardised, and know a "null" rectangle for an empty intersection).
#pragma once

#include <string>

namespace platform::cg {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return {{x, y}, {width, height}};
}

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
// The "no rectangle" answer of an empty intersection: origin at +infinity, size 0.
extern const CGRect CGRectNull;

CGRect CGRectStandardize(const CGRect& rect);
CGFloat CGRectGetMinX(const CGRect& rect);
CGFloat CGRectGetMinY(const CGRect& rect);
CGFloat CGRectGetMaxX(const CGRect& rect);
CGFloat CGRectGetMaxY(const CGRect& rect);
CGFloat CGRectGetMidX(const CGRect& rect);
CGFloat CGRectGetMidY(const CGRect& rect);
CGFloat CGRectGetWidth(const CGRect& rect);   // never negative
CGFloat CGRectGetHeight(const CGRect& rect);  // never negative

bool CGRectIsNull(const CGRect& rect);
// Null, or zero (or NaN) width or height.
bool CGRectIsEmpty(const CGRect& rect);
bool CGRectEqualToRect(const CGRect& a, const CGRect& b);  // equal once standardised
inline bool CGPointEqualToPoint(const CGPoint& a, const CGPoint& b) { return a == b; }
inline bool CGSizeEqualToSize(const CGSize& a, const CGSize& b) { return a == b; }

// The minimum edges belong to the rectangle, the maximum edges do not.
bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point);
// `inner` lies wholly inside `outer`, edges included; a null rectangle neither contains nor is
// contained.
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner);
// The rectangles share an area of positive size; touching edges do not intersect.
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
// The common area, or CGRectNull when there is none.
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);
// The smallest rectangle holding both; a null rectangle adds nothing.
CGRect CGRectUnion(const CGRect& a, const CGRect& b);
CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy);
CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy);

std::string describe(const CGPoint& point);
std::string describe(const CGSize& size);
std::string describe(const CGRect& rect);

}  // namespace platform::cg
