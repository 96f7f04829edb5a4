// Stand-in for the platform's ISO 8601 formatter with its default options: internet date-time
// in UTC with whole seconds and the suffix Z (2024-05-01T12:00:00Z).
#pragma once

#include <string>

#include "platform/runtime/Clock.h"

namespace platform::foundation {

class ISO8601DateFormatter {
public:
    std::string stringFromDate(runtime::Date date) const;
};

}  // namespace platform::foundation
