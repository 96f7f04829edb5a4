/*
 * Checks the rectangle functions of platform::cg on tables of cases and single calls:
 * intersection, the intersects test in both argument orders, point containment, union, and the
 * width and edge getters. Negative widths and heights are expected to be standardised before any
 * of these compute, so a rectangle at x 100 with width -50 covers 50 to 100. CGRectNull stands for
 * no area: it is what a failed intersection returns and what a union skips, and it is compared
 * through CGRectEqualToRect.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/cg/CGGeometry.h"

namespace {

using namespace platform::cg;

// Each case gives two rectangles and their expected intersection, and the intersects answer is
// derived from it, so a case expecting CGRectNull must also report no intersection.
TEST(CGGeometry, IntersectionNeedsASharedAreaAndStandardisesNegativeSizes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        CGRect a, b;
        CGRect intersection;  // CGRectNull when none
    };
    // For "overlap", x 0..100 meets 50..150 in 50..100 and y 0..100 meets 60..160 in 60..100,
    // giving (50, 60, 50, 40). For "negative width", (100, 0, -50, 50) standardises to x 50..100,
    // which leaves 60..100 against the second rectangle, and y 0..50 against 10..20 leaves 10..20.
    // Edges that only touch, a zero-sized rectangle inside another, a null operand and a NaN
    // origin all yield CGRectNull.
    const Case cases[] = {
        {"overlap", CGRectMake(0, 0, 100, 100), CGRectMake(50, 60, 100, 100),
         CGRectMake(50, 60, 50, 40)},
        {"inside", CGRectMake(0, 0, 100, 100), CGRectMake(10, 10, 5, 5), CGRectMake(10, 10, 5, 5)},
        {"touching edges", CGRectMake(0, 0, 100, 100), CGRectMake(100, 0, 50, 50), CGRectNull},
        {"apart", CGRectMake(0, 0, 10, 10), CGRectMake(20, 20, 10, 10), CGRectNull},
        {"negative width", CGRectMake(100, 0, -50, 50), CGRectMake(60, 10, 100, 10),
         CGRectMake(60, 10, 40, 10)},
        {"zero size", CGRectMake(0, 0, 100, 100), CGRectMake(10, 10, 0, 0), CGRectNull},
        {"null", CGRectMake(0, 0, 100, 100), CGRectNull, CGRectNull},
        {"NaN origin", CGRectMake(nan, 0, 100, 100), CGRectMake(0, 0, 100, 100), CGRectNull},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure, since every case fails on the same
        // lines.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(c.a, c.b), c.intersection))
            << describe(CGRectIntersection(c.a, c.b));
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), !CGRectIsNull(c.intersection));
        // Both orders are checked so an intersects test that depends on argument order is caught.
        EXPECT_EQ(CGRectIntersectsRect(c.b, c.a), !CGRectIsNull(c.intersection));
    }
}

TEST(CGGeometry, ContainsPointIncludesTheMinimumEdgesAndExcludesTheMaximumEdges) {
    // r spans x 10..110 and y 20..70; the minimum edges count as inside and the maximum edges do
    // not, so (110, 30) and (50, 70) fall outside while (109.999, 69.999) falls inside.
    const CGRect r = CGRectMake(10, 20, 100, 50);
    EXPECT_TRUE(CGRectContainsPoint(r, {10, 20}));
    EXPECT_TRUE(CGRectContainsPoint(r, {109.999, 69.999}));
    EXPECT_FALSE(CGRectContainsPoint(r, {110, 30}));
    EXPECT_FALSE(CGRectContainsPoint(r, {50, 70}));
    EXPECT_FALSE(CGRectContainsPoint(r, {9.999, 30}));
    // (110, 70, -100, -50) standardises to the same area as r, so its minimum corner (10, 20) is
    // inside too.
    EXPECT_TRUE(CGRectContainsPoint(CGRectMake(110, 70, -100, -50), {10, 20}));
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
}

TEST(CGGeometry, UnionIgnoresNullAndGetWidthIsNeverNegative) {
    // The union of (0, 0, 10, 10) and (20, 5, 10, 10) spans x 0..30 and y 0..15.
    EXPECT_EQ(CGRectUnion(CGRectMake(0, 0, 10, 10), CGRectMake(20, 5, 10, 10)),
              CGRectMake(0, 0, 30, 15));
    // A null operand is skipped, so the union is the other rectangle unchanged.
    EXPECT_EQ(CGRectUnion(CGRectNull, CGRectMake(1, 2, 3, 4)), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(CGRectGetWidth(CGRectMake(0, 0, -5, 3)), 5);
    // For (10, 0, -5, 3) the standardised x range is 5..10, so the minimum x is 5 and the maximum
    // x is 10.
    EXPECT_EQ(CGRectGetMinX(CGRectMake(10, 0, -5, 3)), 5);
    EXPECT_EQ(CGRectGetMaxX(CGRectMake(10, 0, -5, 3)), 10);
    // A zero width alone is enough to make a rectangle empty.
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(0, 0, 0, 10)));
    EXPECT_FALSE(CGRectIsEmpty(CGRectMake(0, 0, 1, 1)));
}

}  // namespace
