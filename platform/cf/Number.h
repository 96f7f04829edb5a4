// The platform's number object: an integer or a floating-point value, with conversions to the
// C++ types that callers read it as. Numbers come from outside (other applications' frames,
// window-list entries, scenario files), so every conversion has a defined, clamped result.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/cf/Object.h"

namespace platform::cf {

// Conversion rules of every `...Value()` and `valueAs<T>()`:
//   integer -> integer target: clamped to the target's range (300 as int8 is 127, -1 as
//                              unsigned is 0).
//   float   -> integer target: NaN is 0; +inf and -inf are the target's max and min; any other
//                              value is truncated toward zero, then clamped.
//   integer -> double:         the nearest double.
//   double  -> float:          finite values clamped to +-FLT_MAX; infinities and NaN kept.
//   boolValue():               true for any value other than 0; NaN is false.
// `exactly<T>()` is the lossless form: the value as T when T holds it exactly, else nothing.
class Number final : public Object {
public:
    enum class Kind { signedInteger, unsignedInteger, floatingPoint };

    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    static std::shared_ptr<const Number> fromInt64(std::int64_t value);
    static std::shared_ptr<const Number> fromUInt64(std::uint64_t value);
    static std::shared_ptr<const Number> fromDouble(double value);

    Kind kind() const { return kind_; }
    bool isFloatType() const { return kind_ == Kind::floatingPoint; }

    std::int64_t int64Value() const { return valueAs<std::int64_t>(); }
    std::int32_t int32Value() const { return valueAs<std::int32_t>(); }
    std::uint32_t uint32Value() const { return valueAs<std::uint32_t>(); }
    std::uint64_t uint64Value() const { return valueAs<std::uint64_t>(); }
    double doubleValue() const { return valueAs<double>(); }
    float floatValue() const { return valueAs<float>(); }
    bool boolValue() const;

    template <class T>
    T valueAs() const;
    template <class T>
    std::optional<T> exactly() const;

    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override;
    std::string description() const override;

    // Use fromInt64 / fromUInt64 / fromDouble / makeNumber; public for make_shared only.
    struct Token {};
    Number(Token, Kind kind, std::int64_t i, std::uint64_t u, double d)
        : kind_(kind), signed_(i), unsigned_(u), double_(d) {}

private:
    Kind kind_;
    std::int64_t signed_ = 0;     // kind signedInteger
    std::uint64_t unsigned_ = 0;  // kind unsignedInteger (only values above INT64_MAX)
    double double_ = 0;           // kind floatingPoint
};

using NumberRef = std::shared_ptr<const Number>;
using CFNumberRef = NumberRef;

CFTypeID CFNumberGetTypeID();
inline bool CFNumberIsFloatType(const NumberRef& number) { return number && number->isFloatType(); }

// A number of any arithmetic C++ type but bool (a Boolean is its own platform type).
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) NumberRef makeNumber(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return Number::fromDouble(static_cast<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
        return Number::fromInt64(static_cast<std::int64_t>(value));
    } else {
        return Number::fromUInt64(static_cast<std::uint64_t>(value));
    }
}

namespace detail {
// Clamped conversions behind Number::valueAs; exposed for the scenario loader and tests.
template <class T>
T clampFromInt64(std::int64_t v);
template <class T>
T clampFromUInt64(std::uint64_t v);
template <class T>
T clampFromDouble(double v);
}  // namespace detail

// A Boolean read the way the platform bridges values to Booleans: the Boolean objects, and a
// number whose value is exactly 0 or 1 (integer or floating point). Anything else, 2, 0.5 or NaN
// included, is no Boolean: nothing.
std::optional<bool> bridgeToBool(const TypeRef& value);

}  // namespace platform::cf

#include "platform/cf/NumberConversions.h"
