// A range of indexes (location and length), as the platform's range values carry it; the
// accessibility interface wraps one in an AXValue of kind "range".
#pragma once

#include "platform/cf/Object.h"

namespace platform::cf {

struct CFRange {
    CFIndex location = 0;
    CFIndex length = 0;
    friend bool operator==(const CFRange&, const CFRange&) = default;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return {location, length}; }

}  // namespace platform::cf
