#include "app/stage/StageManagerState.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/cf/CF.h"
#include "platform/cf/CFPreferences.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/ProcessContext.h"

namespace vistrel {

namespace cf = platform::cf;
namespace runtime = platform::runtime;

namespace {

constexpr auto kCacheLifetime = std::chrono::seconds(2);

// The last answer and when it was read, kept in the process context: a later machine (and the
// clock that came with it) never reads an earlier machine's answer.
struct Cache {
    std::mutex mutex;
    std::optional<std::pair<bool, runtime::Instant>> answer;  // guarded by mutex
};

constinit const runtime::ContextSlot<Cache> cacheSlot{[] { return std::make_shared<Cache>(); }};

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
    Cache& cache = cacheSlot.get();
    const runtime::Instant now = runtime::now();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.answer && now - cache.answer->second < kCacheLifetime) {
            return cache.answer->first;
        }
    }
    const bool enabled = readPreference();
    std::lock_guard lock(cache.mutex);
    cache.answer.emplace(enabled, now);
    return enabled;
}

}  // namespace vistrel
