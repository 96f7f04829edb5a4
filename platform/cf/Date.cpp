/*
 * Implements the date object. A date is stored as seconds from the reference date and converted to
 * and from system-clock time points by shifting by the 1970 offset. Any two NaN dates compare
 * equal, and the hash keeps equal dates hashing alike.
 */
#include "platform/cf/Date.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/cf/Number.h"

namespace platform::cf {

CFTypeID Date::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFDate");
    return id;
}

CFTypeID CFDateGetTypeID() { return Date::staticTypeID(); }

DateRef makeDate(CFAbsoluteTime time) { return std::make_shared<const Date>(Date::Token{}, time); }

DateRef makeDate(Date::TimePoint time) {
    const double sinceEpoch = std::chrono::duration<double>(time.time_since_epoch()).count();
    // A time point at the Unix epoch gives 0 - 978307200 = -978307200 seconds.
    return makeDate(sinceEpoch - kCFAbsoluteTimeIntervalSince1970);
}

Date::TimePoint Date::timePoint() const {
    const double seconds = std::isnan(time_) ? 0.0 : time_;
    // The reference date itself (0 seconds) becomes 978307200e9 nanoseconds since 1970; values
    // past the int64 nanosecond range clamp instead of overflowing.
    const double nanos = (seconds + kCFAbsoluteTimeIntervalSince1970) * 1e9;
    return TimePoint(std::chrono::nanoseconds(detail::clampFromDouble<std::int64_t>(nanos)));
}

bool Date::isEqual(const Object& other) const {
    const double o = static_cast<const Date&>(other).time_;
    return time_ == o || (std::isnan(time_) && std::isnan(o));
}

CFHashCode Date::hash() const {
    // Every NaN hashes alike, matching isEqual, where any two NaNs are equal.
    if (std::isnan(time_)) return 0x7ff8;
    const double t = time_ == 0.0 ? 0.0 : time_;  // -0 and +0 are one date
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(t));
}

std::string Date::description() const {
    char text[48];
    std::snprintf(text, sizeof text, "<CFDate %.3f>", time_);
    return text;
}

}  // namespace platform::cf
