/*
 * Checks the numeric conversions, exact extraction, equality and hashing, and boolean bridging of
 * numbers made by makeNumber from integers and doubles of several types. Each test builds numbers
 * straight from literals and compares what the accessors return. The tables thereby record the
 * conversion rules: out-of-range values go to the nearest end of the target type, fractions
 * truncate toward zero, NaN gives zero, and infinities clamp like huge finite values. Table-driven
 * cases run inside SCOPED_TRACE so that a failure names its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/cf/Boolean.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"

namespace cf = platform::cf;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();

// One row of the conversion table: the number under test and what each integer accessor and
// boolValue must return for it.
struct ConversionCase {
    const char* name;
    cf::NumberRef number;
    std::int32_t int32;
    std::uint32_t uint32;
    std::int64_t int64;
    std::uint64_t uint64;
    bool boolValue;
};

TEST(Number, ConversionsClampOutOfRangeValuesAndDefineNaNAndInfinities) {
    // Unsigned targets take 0 for every negative input, so -5 and -2.9 both give 0 from
    // uint32Value and uint64Value. uint64 max is above the signed range and clamps to kInt64Max in
    // int64Value. 2^63 as a double fits uint64 exactly but clamps in int64.
    const ConversionCase cases[] = {
        {"small integer", cf::makeNumber(7), 7, 7, 7, 7, true},
        {"zero", cf::makeNumber(0), 0, 0, 0, 0, false},
        {"negative integer", cf::makeNumber(-5), -5, 0, -5, 0, true},
        {"above int32", cf::makeNumber(std::int64_t{5'000'000'000}), INT32_MAX, UINT32_MAX,
         5'000'000'000, 5'000'000'000, true},
        {"below int32", cf::makeNumber(std::int64_t{-5'000'000'000}), INT32_MIN, 0, -5'000'000'000,
         0, true},
        {"uint64 max", cf::makeNumber(kUInt64Max), INT32_MAX, UINT32_MAX, kInt64Max, kUInt64Max,
         true},
        {"int64 min", cf::makeNumber(kInt64Min), INT32_MIN, 0, kInt64Min, 0, true},
        {"fraction truncates toward zero", cf::makeNumber(-2.9), -2, 0, -2, 0, true},
        {"positive fraction", cf::makeNumber(3.99), 3, 3, 3, 3, true},
        {"NaN", cf::makeNumber(kNaN), 0, 0, 0, 0, false},
        {"+inf", cf::makeNumber(kInf), INT32_MAX, UINT32_MAX, kInt64Max, kUInt64Max, true},
        {"-inf", cf::makeNumber(-kInf), INT32_MIN, 0, kInt64Min, 0, true},
        {"2^63 as double", cf::makeNumber(9223372036854775808.0), INT32_MAX, UINT32_MAX, kInt64Max,
         9223372036854775808ULL, true},
        {"1e300", cf::makeNumber(1e300), INT32_MAX, UINT32_MAX, kInt64Max, kUInt64Max, true},
        {"-0.0", cf::makeNumber(-0.0), 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number->int32Value(), c.int32);
        EXPECT_EQ(c.number->uint32Value(), c.uint32);
        EXPECT_EQ(c.number->int64Value(), c.int64);
        EXPECT_EQ(c.number->uint64Value(), c.uint64);
        // In this table boolValue is false only for zero, -0.0 and NaN; every other row is true,
        // including the negatives and both infinities.
        EXPECT_EQ(c.number->boolValue(), c.boolValue);
    }
}

TEST(Number, DoubleAndFloatValuesKeepSpecialValuesAndClampToFloatRange) {
    // uint64 max, 2^64-1, has no exact double and rounds up to 2^64, so the double value is one
    // above the integer.
    EXPECT_EQ(cf::makeNumber(kUInt64Max)->doubleValue(), 18446744073709551616.0);
    EXPECT_TRUE(std::isnan(cf::makeNumber(kNaN)->floatValue()));
    EXPECT_EQ(cf::makeNumber(kInf)->floatValue(), std::numeric_limits<float>::infinity());
    // 1e300 is a finite double beyond float range, and floatValue clamps it to float max rather
    // than giving infinity; only a true infinity stays infinite.
    EXPECT_EQ(cf::makeNumber(1e300)->floatValue(), std::numeric_limits<float>::max());
    EXPECT_EQ(cf::makeNumber(-1e300)->floatValue(), std::numeric_limits<float>::lowest());
}

TEST(Number, ExactlyGivesAValueOnlyWhenItIsHeldWithoutLoss) {
    // exactly<T> gives a value only if the held number converts to T and back unchanged;
    // fractions, negatives for unsigned T, values past T's range and NaN all give an empty result.
    EXPECT_EQ(cf::makeNumber(42.0)->exactly<std::uint32_t>(), 42u);
    EXPECT_FALSE(cf::makeNumber(42.5)->exactly<std::uint32_t>());
    EXPECT_FALSE(cf::makeNumber(-1)->exactly<std::uint32_t>());
    // 2^32 is one past uint32 max, so it fails even though it is a whole number.
    EXPECT_FALSE(cf::makeNumber(std::int64_t{1} << 32)->exactly<std::uint32_t>());
    EXPECT_FALSE(cf::makeNumber(kNaN)->exactly<std::int64_t>());
    EXPECT_FALSE(cf::makeNumber(9223372036854775808.0)->exactly<std::int64_t>());
    EXPECT_EQ(cf::makeNumber(9223372036854775808.0)->exactly<std::uint64_t>(),
              9223372036854775808ULL);
    EXPECT_FALSE(cf::makeNumber(kInt64Max)->exactly<double>());  // 2^63-1 is not a double
    // 2^53 = 9007199254740992 is held exactly by a double, unlike the 2^63-1 above.
    EXPECT_EQ(cf::makeNumber(std::int64_t{1} << 53)->exactly<double>(), 9007199254740992.0);
}

// Equality goes by value across the stored type, so 3 equals 3.0. uint64 max and 2^64 as a double
// still differ, even though converting the first to double gives the second.
TEST(Number, IntegersAndDoublesOfOneValueAreEqualAndHashAlike) {
    struct Case {
        const char* name;
        cf::TypeRef a, b;
        bool equal;
    };
    // NaN equals NaN here, unlike IEEE comparison, and -0.0 equals the integer 0. A number never
    // equals the boolean true or the string "1", even when they read alike.
    const Case cases[] = {
        {"int and double", cf::makeNumber(3), cf::makeNumber(3.0), true},
        {"int and fraction", cf::makeNumber(3), cf::makeNumber(3.5), false},
        {"signed and unsigned types", cf::makeNumber(5u), cf::makeNumber(std::int64_t{5}), true},
        {"uint64 max and 2^64 double", cf::makeNumber(kUInt64Max),
         cf::makeNumber(18446744073709551616.0), false},
        {"2^63 unsigned and double", cf::makeNumber(std::uint64_t{1} << 63),
         cf::makeNumber(9223372036854775808.0), true},
        {"NaN and NaN", cf::makeNumber(kNaN), cf::makeNumber(kNaN), true},
        {"-0 and 0", cf::makeNumber(-0.0), cf::makeNumber(0), true},
        {"1 and true", cf::makeNumber(1), cf::booleanTrue(), false},
        {"number and string", cf::makeNumber(1), cf::makeString("1"), false},
    };
    // Each pair is checked both ways round, and equal pairs must also hash alike, as hashed
    // containers need.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cf::CFEqual(c.a, c.b), c.equal);
        EXPECT_EQ(cf::CFEqual(c.b, c.a), c.equal);
        if (c.equal) {
            EXPECT_EQ(cf::CFHash(c.a), cf::CFHash(c.b));
        }
    }
}

// bridgeToBool gives a value only for the two booleans and for numbers exactly 0 or 1; any other
// number, a string and a null reference all give nullopt.
TEST(Number, BridgesToBooleanOnlyFromZeroOrOne) {
    struct Case {
        const char* name;
        cf::TypeRef value;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"true", cf::booleanTrue(), true},
        {"false", cf::booleanFalse(), false},
        {"integer 1", cf::makeNumber(1), true},
        {"integer 0", cf::makeNumber(0), false},
        {"double 1.0", cf::makeNumber(1.0), true},
        {"integer 2", cf::makeNumber(2), std::nullopt},
        {"integer -1", cf::makeNumber(-1), std::nullopt},
        {"double 0.5", cf::makeNumber(0.5), std::nullopt},
        {"NaN", cf::makeNumber(kNaN), std::nullopt},
        {"string \"true\"", cf::makeString("true"), std::nullopt},
        {"null reference", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cf::bridgeToBool(c.value), c.expected);
    }
}

}  // namespace
