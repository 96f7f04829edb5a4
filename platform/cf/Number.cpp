/*
 * Implements the number object. The factories choose a kind, and an unsigned value that fits int64
 * becomes the signed kind, so each integer has one form. Equality works across kinds: an integer
 * equals a double only when the double holds exactly that integer. The hash follows this, so an
 * integral double hashes as its integer. Descriptions print integers exactly and doubles to 17
 * significant digits. bridgeToBool reads Booleans directly and takes a number only when it is
 * exactly 0 or 1.
 */
#include "platform/cf/Number.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/cf/Boolean.h"

namespace platform::cf {

namespace {

// The numbers compared by value across kinds: a double equals an integer only when it is
// integral and holds exactly that integer.
bool doubleEqualsInt64(double d, std::int64_t i) {
    // exactFromDouble refuses NaN, infinities, fractions and values outside int64, so 3.0 equals
    // 3, while 3.5 and 2^63 equal no int64.
    auto exact = detail::exactFromDouble<std::int64_t>(d);
    return exact && *exact == i;
}

bool doubleEqualsUInt64(double d, std::uint64_t u) {
    auto exact = detail::exactFromDouble<std::uint64_t>(d);
    return exact && *exact == u;
}

CFHashCode hashInteger(std::uint64_t bits) { return std::hash<std::uint64_t>{}(bits); }

}  // namespace

CFTypeID Number::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFNumber");
    return id;
}

CFTypeID CFNumberGetTypeID() { return Number::staticTypeID(); }

NumberRef Number::fromInt64(std::int64_t value) {
    return std::make_shared<const Number>(Token{}, Kind::signedInteger, value, 0, 0.0);
}

NumberRef Number::fromUInt64(std::uint64_t value) {
    // Values that fit are signed integers, so 5 made from either type is one number.
    if (std::in_range<std::int64_t>(value)) return fromInt64(static_cast<std::int64_t>(value));
    return std::make_shared<const Number>(Token{}, Kind::unsignedInteger, 0, value, 0.0);
}

NumberRef Number::fromDouble(double value) {
    return std::make_shared<const Number>(Token{}, Kind::floatingPoint, 0, 0, value);
}

bool Number::boolValue() const {
    switch (kind_) {
        case Kind::signedInteger:
            return signed_ != 0;
        case Kind::unsignedInteger:
            return unsigned_ != 0;
        case Kind::floatingPoint:
            // NaN counts as false here, whereas a plain C++ conversion to bool makes it true.
            return !std::isnan(double_) && double_ != 0.0;
    }
    return false;
}

bool Number::isEqual(const Object& other) const {
    const auto& o = static_cast<const Number&>(other);
    switch (kind_) {
        case Kind::signedInteger:
            if (o.kind_ == Kind::signedInteger) return signed_ == o.signed_;
            if (o.kind_ == Kind::floatingPoint) return doubleEqualsInt64(o.double_, signed_);
            return false;  // an unsigned number is always above INT64_MAX
        case Kind::unsignedInteger:
            if (o.kind_ == Kind::unsignedInteger) return unsigned_ == o.unsigned_;
            if (o.kind_ == Kind::floatingPoint) return doubleEqualsUInt64(o.double_, unsigned_);
            return false;
        case Kind::floatingPoint:
            if (o.kind_ == Kind::floatingPoint) {
                // NaN equals NaN here, so that a NaN can be found again in a container.
                return double_ == o.double_ || (std::isnan(double_) && std::isnan(o.double_));
            }
            // The integer side handles mixed kinds, so a double compared with an integer gives the
            // same answer as the reverse.
            return o.isEqual(*this);
    }
    return false;
}

CFHashCode Number::hash() const {
    switch (kind_) {
        case Kind::signedInteger:
            return hashInteger(static_cast<std::uint64_t>(signed_));
        case Kind::unsignedInteger:
            return hashInteger(unsigned_);
        case Kind::floatingPoint: {
            // An integral double hashes as the integer it equals.
            if (auto i = detail::exactFromDouble<std::int64_t>(double_)) {
                return hashInteger(static_cast<std::uint64_t>(*i));
            }
            if (auto u = detail::exactFromDouble<std::uint64_t>(double_)) return hashInteger(*u);
            // All NaNs share one hash, matching isEqual, where NaN equals NaN.
            if (std::isnan(double_)) return 0x7ff8;
            return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(double_));
        }
    }
    return 0;
}

std::string Number::description() const {
    char text[40];
    switch (kind_) {
        case Kind::signedInteger:
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(signed_));
            break;
        case Kind::unsignedInteger:
            std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(unsigned_));
            break;
        case Kind::floatingPoint:
            // Seventeen significant digits let the text read back as the same double: 0.1 prints
            // as 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", double_);
            break;
    }
    return text;
}

std::optional<bool> bridgeToBool(const TypeRef& value) {
    if (auto boolean = cast<Boolean>(value)) return boolean->value();
    auto number = cast<Number>(value);
    if (!number) return std::nullopt;
    auto exact = number->exactly<std::int64_t>();
    // Integer 1 and 1.0 give true and 0 gives false; 2, 0.5, NaN or a value outside int64 give
    // nothing.
    if (exact && (*exact == 0 || *exact == 1)) return *exact == 1;
    return std::nullopt;
}

}  // namespace platform::cf
