// Template bodies of Number's clamped and exact conversions (see Number.h for the rules);
// included at the end of Number.h only.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform::cf {

namespace detail {

// Integer targets are clamped with comparisons that are correct across signedness, so -5 as uint8
// gives 0 and 70000 as int16 gives 32767. Floating targets take the nearest value.
template <class T>
T clampFromInt64(std::int64_t v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::cmp_less(v, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (std::cmp_greater(v, std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

// The source is never negative, so only the upper clamp is needed: 2^40 as int32 gives 2147483647.
template <class T>
T clampFromUInt64(std::uint64_t v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::cmp_greater(v, std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

// The exclusive upper bound 2^digits and the inclusive lower bound of integer type T, as doubles
// (both exact).
template <class T>
inline double upperBoundExclusive() {
    // digits counts the value bits (63 for int64, 64 for uint64), so the bound is 2^63 or 2^64, a
    // power of two that a double holds exactly.
    return std::ldexp(1.0, std::numeric_limits<T>::digits);
}
template <class T>
inline double lowerBoundInclusive() {
    if constexpr (std::is_signed_v<T>) {
        // For a signed T this is -2^digits, for example -2^31 for int32, which is exactly T's
        // minimum.
        return -std::ldexp(1.0, std::numeric_limits<T>::digits);
    } else {
        return 0.0;
    }
}

template <class T>
T clampFromDouble(double v) {
    if constexpr (std::is_same_v<T, double>) {
        return v;
    } else if constexpr (std::is_floating_point_v<T>) {
        // Finite values beyond the target's maximum saturate: 1e300 as float gives FLT_MAX instead
        // of infinity. Infinities and NaN pass through the cast.
        if (std::isfinite(v)) {
            const double limit = static_cast<double>(std::numeric_limits<T>::max());
            if (v > limit) return std::numeric_limits<T>::max();
            if (v < -limit) return std::numeric_limits<T>::lowest();
        }
        return static_cast<T>(v);
    } else {
        if (std::isnan(v)) return T{0};
        // The bounds are compared as doubles before any cast, because converting an out-of-range
        // double to an integer is undefined: 3e9 as int32 is at or above 2^31 and gives INT32_MAX.
        if (v >= upperBoundExclusive<T>()) return std::numeric_limits<T>::max();
        // For signed T, -2^digits is itself the minimum, so returning min there is exact. For
        // unsigned T, anything at or below 0, -0.7 included, gives 0.
        if (v <= lowerBoundInclusive<T>()) return std::numeric_limits<T>::min();
        // Inside the open range the truncated value fits T, so the cast is defined.
        return static_cast<T>(v);
    }
}

template <class T>
std::optional<T> exactFromInt64(std::int64_t v) {
    if constexpr (std::is_floating_point_v<T>) {
        const double d = static_cast<double>(v);
        // int64 values near the top round up to 2^63 as doubles, which no int64 holds, so they are
        // refused before the cast back, which would be undefined.
        if (d >= upperBoundExclusive<std::int64_t>()) return std::nullopt;
        // The round trip catches values that lost low bits: 2^53 + 1 becomes 2^53 as a double and
        // is refused.
        if (static_cast<std::int64_t>(d) != v) return std::nullopt;
        // For a float target the double must also survive narrowing: 16777217 rounds to 16777216
        // as a float and is refused.
        return static_cast<T>(d) == d ? std::optional<T>(static_cast<T>(d)) : std::nullopt;
    } else {
        // Integer targets accept only values in range: 200 as int8 gives nothing instead of 127.
        if (!std::in_range<T>(v)) return std::nullopt;
        return static_cast<T>(v);
    }
}

template <class T>
std::optional<T> exactFromUInt64(std::uint64_t v) {
    if constexpr (std::is_floating_point_v<T>) {
        const double d = static_cast<double>(v);
        // UINT64_MAX rounds to 2^64 as a double and is refused here.
        if (d >= upperBoundExclusive<std::uint64_t>()) return std::nullopt;
        if (static_cast<std::uint64_t>(d) != v) return std::nullopt;
        return static_cast<T>(d) == d ? std::optional<T>(static_cast<T>(d)) : std::nullopt;
    } else {
        if (!std::in_range<T>(v)) return std::nullopt;
        return static_cast<T>(v);
    }
}

template <class T>
std::optional<T> exactFromDouble(double v) {
    if constexpr (std::is_same_v<T, double>) {
        return v;
    } else if constexpr (std::is_floating_point_v<T>) {
        // NaN maps to NaN directly, because the equality test below is never true for NaN.
        if (std::isnan(v)) return std::numeric_limits<T>::quiet_NaN();
        const T t = clampFromDouble<T>(v);
        // 0.1 is not exactly a float, so it gives nothing, while 0.5 comes back as 0.5f.
        return static_cast<double>(t) == v ? std::optional<T>(t) : std::nullopt;
    } else {
        if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
        // Unlike the clamp, the lower bound is inclusive here, so -2^63 is exactly int64's
        // minimum, while 2^63 is refused.
        if (v >= upperBoundExclusive<T>() || v < lowerBoundInclusive<T>()) return std::nullopt;
        return static_cast<T>(v);
    }
}

}  // namespace detail

template <class T>
T Number::valueAs() const {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "use boolValue()");
    switch (kind_) {
        case Kind::signedInteger:
            return detail::clampFromInt64<T>(signed_);
        case Kind::unsignedInteger:
            return detail::clampFromUInt64<T>(unsigned_);
        case Kind::floatingPoint:
            return detail::clampFromDouble<T>(double_);
    }
    return T{};
}

template <class T>
std::optional<T> Number::exactly() const {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "use bridgeToBool()");
    switch (kind_) {
        case Kind::signedInteger:
            return detail::exactFromInt64<T>(signed_);
        case Kind::unsignedInteger:
            return detail::exactFromUInt64<T>(unsigned_);
        case Kind::floatingPoint:
            return detail::exactFromDouble<T>(double_);
    }
    return std::nullopt;
}

}  // namespace platform::cf
