#include "app/stage/StageManagerState.h"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/cf/CF.h"
#include "platform/cf/CFPreferences.h"
#include "platform/runtime/Clock.h"

namespace vistrel {

namespace cf = platform::cf;
namespace runtime = platform::runtime;

namespace {

constexpr auto kCacheLifetime = std::chrono::seconds(2);

// The preference as a Boolean: a Boolean, or a number (zero off, any other number, NaN
// included, on). Anything else, and an absent value, is off.
bool readPreference() {
    (void)cf::CFPreferencesAppSynchronize("com.apple.WindowManager");
    const cf::TypeRef value =
        cf::CFPreferencesCopyAppValue("GloballyEnabled", "com.apple.WindowManager");
    if (auto boolean = cf::cast<cf::Boolean>(value)) return boolean->value();
    if (auto number = cf::cast<cf::Number>(value)) return number->doubleValue() != 0;
    return false;
}

}  // namespace

bool isStageManagerEnabled() {
    // Measured on the continuous clock: a wall clock set back would otherwise keep an old
    // answer for as long as it was set back.
    static std::optional<std::pair<bool, runtime::Instant>> cache;
    const runtime::Instant now = runtime::now();
    if (cache && now - cache->second < kCacheLifetime) return cache->first;
    const bool enabled = readPreference();
    cache.emplace(enabled, now);
    return enabled;
}

}  // namespace vistrel
