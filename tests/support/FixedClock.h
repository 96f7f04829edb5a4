// A clock that stands still unless a test moves it: enough for code that only reads the time.
#pragma once

#include "platform/runtime/Clock.h"

namespace testsupport {

class FixedClock : public platform::runtime::Clock {
  public:
    explicit FixedClock(platform::runtime::Date date) : date_(date) {}
    platform::runtime::Instant now() const override { return instant_; }
    platform::runtime::Date date() const override { return date_; }
    void block(platform::runtime::Duration cost) override { advance(cost); }
    void advance(platform::runtime::Duration d) {
        instant_ += d;
        date_ += d;
    }

  private:
    platform::runtime::Instant instant_{};
    platform::runtime::Date date_;
};

// 2024-05-01T12:00:00Z
inline platform::runtime::Date may1st2024Noon() {
    return platform::runtime::Date(std::chrono::seconds(1714564800));
}

}  // namespace testsupport
