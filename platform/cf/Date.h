// The platform's date object: seconds since the platform's reference date (1 January 2001 UTC)
// as a double, convertible to and from the wall clock's time points.
#pragma once

#include <chrono>

#include "platform/cf/Object.h"

namespace platform::cf {

using CFAbsoluteTime = double;
using CFTimeInterval = double;
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

class Date final : public Object {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    CFAbsoluteTime absoluteTime() const { return time_; }
    // The date on the wall clock, clamped to the range of the time point (NaN reads as the
    // reference date).
    TimePoint timePoint() const;

    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    Date(Token, CFAbsoluteTime time) : time_(time) {}

private:
    CFAbsoluteTime time_;
};

using DateRef = std::shared_ptr<const Date>;
using CFDateRef = DateRef;

CFTypeID CFDateGetTypeID();
DateRef makeDate(CFAbsoluteTime time);
DateRef makeDate(Date::TimePoint time);
inline CFAbsoluteTime CFDateGetAbsoluteTime(const DateRef& date) {
    return date ? date->absoluteTime() : 0.0;
}

}  // namespace platform::cf
