/*
 * Checks that the ISO 8601 formatter prints dates in UTC, with whole seconds and a trailing Z.
 */
#include "platform/foundation/ISO8601DateFormatter.h"

#include <gtest/gtest.h>

using platform::foundation::ISO8601DateFormatter;
using platform::runtime::Date;

TEST(ISO8601DateFormatter, FormatsUtcWithWholeSecondsAndZ) {
    using namespace std::chrono;
    struct Case {
        const char* name;
        Date date;
        const char* text;
    } cases[] = {
        {"epoch", Date(seconds(0)), "1970-01-01T00:00:00Z"},
        {"noon", Date(seconds(1714564800)), "2024-05-01T12:00:00Z"},
        {"fraction dropped", Date(seconds(1714564800) + milliseconds(999)), "2024-05-01T12:00:00Z"},
        {"before the epoch", Date(seconds(-1)), "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ISO8601DateFormatter().stringFromDate(c.date), c.text);
    }
}
