// An observable view of one process's windows and Dock badge, for the user interface of an
// embedding application: a view that reads a property here is redrawn when the facade
// announces a change for that process. It holds no copy of the windows: every read asks the
// window store or the badge store, and two counters, `windowVersion` and `badgeVersion`, are
// the observed values that tie those reads to the change announcements.
//
// The facade makes the states and advances their counters on the main thread; the derived
// properties may be read from any thread (the stores take their own locks).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observation/Animation.h"
#include "platform/observation/Observation.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/WindowRepository.h"
#include "vexilo/tracking/DockBadgeStore.h"

namespace vexilo {

class AppWindowState final {
  public:
    using Animation = platform::observation::Animation;
    // The observed properties, as the registrar names them.
    enum Property : platform::observation::PropertyID {
        windowVersionProperty,
        badgeVersionProperty
    };

    AppWindowState(pid_t pid, std::shared_ptr<WindowRepository> repository,
                   std::shared_ptr<DockBadgeStore> badgeStore);
    AppWindowState(const AppWindowState&) = delete;
    AppWindowState& operator=(const AppWindowState&) = delete;

    pid_t pid() const { return pid_; }
    const std::shared_ptr<WindowRepository>& repository() const { return repository_; }
    const std::shared_ptr<DockBadgeStore>& badgeStore() const { return badgeStore_; }

    // The counters. Reading registers interest; a write of the value held announces nothing.
    std::uint64_t windowVersion() const;
    void setWindowVersion(std::uint64_t value);
    std::uint64_t badgeVersion() const;
    void setBadgeVersion(std::uint64_t value);
    // Advances the counter by one and always announces; windowVersion inside a transaction of
    // `animation` when one is set.
    void bumpWindowVersion();
    void bumpBadgeVersion();

    // The animation of window changes; not observed. Main thread.
    const std::optional<Animation>& animation() const { return animation_; }
    void setAnimation(std::optional<Animation> animation) { animation_ = std::move(animation); }

    // Window properties: each registers a read of windowVersion, then asks the store.
    std::vector<CapturedWindow> windows() const;  // newest interaction first
    std::size_t windowCount() const;
    bool hasWindows() const;
    bool allMinimized() const;               // false without windows
    bool allOwnerHidden() const;             // false without windows
    std::size_t visibleWindowCount() const;  // neither minimised nor owner-hidden

    // Badge properties: each registers a read of badgeVersion, then asks the badge store.
    std::optional<std::string> badgeText() const;
    bool hasBadge() const;  // an empty text is a badge
    std::optional<std::int64_t> badgeCount() const;

    // A badge text read as a signed 64-bit decimal: an optional sign, then decimal digits only,
    // within range; none otherwise.
    static std::optional<std::int64_t> parseBadgeCount(std::string_view text);

  private:
    // The process's stored records counted in one pass under the store's lock, none copied.
    struct Counts {
        std::size_t all = 0, minimized = 0, ownerHidden = 0, visible = 0;
    };
    Counts counts() const;
    void write(std::atomic<std::uint64_t>& counter, Property property, std::uint64_t value);

    const pid_t pid_;
    const std::shared_ptr<WindowRepository> repository_;
    const std::shared_ptr<DockBadgeStore> badgeStore_;
    // Atomic: written on the main thread, read by derived properties on any thread.
    std::atomic<std::uint64_t> windowVersion_{0};
    std::atomic<std::uint64_t> badgeVersion_{0};
    std::optional<Animation> animation_ = Animation{};
    platform::observation::ObservationRegistrar registrar_;
};

}  // namespace vexilo
