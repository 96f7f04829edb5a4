#include "platform/foundation/ISO8601DateFormatter.h"

#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace platform::foundation {

namespace {

// ICU formatters are not thread-safe; each thread keeps its own, which gives the same output
// as a new formatter per call.
icu::SimpleDateFormat* threadFormatter() {
    thread_local std::unique_ptr<icu::SimpleDateFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString(u"yyyy-MM-dd'T'HH:mm:ssXXX"), icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
        f->adoptTimeZone(new icu::SimpleTimeZone(0, icu::UnicodeString(u"UTC")));
        // The proleptic Gregorian calendar throughout, as the platform formats old dates.
        return f;
    }();
    return formatter.get();
}

}  // namespace

std::string ISO8601DateFormatter::stringFromDate(runtime::Date date) const {
    using namespace std::chrono;
    // Whole seconds, rounded down, so 12:00:00.9 is still 12:00:00.
    const auto secs = floor<seconds>(date.time_since_epoch()).count();
    std::string out;
    if (auto* formatter = threadFormatter()) {
        icu::UnicodeString text;
        formatter->format(static_cast<UDate>(secs) * 1000.0, text);
        text.toUTF8String(out);
    }
    return out;
}

}  // namespace platform::foundation
