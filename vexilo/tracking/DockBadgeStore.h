// The Dock badge of every process: the text the Dock shows on an application's icon, read from
// the Dock's accessibility tree ("com.apple.dock": its list of items, each application item's
// title and "AXStatusLabel"). The store keeps the Dock's application items by title and
// rebuilds that cache on demand, at most once every two seconds unless it was emptied on
// request, so a burst of misses costs one walk of the Dock. A process is matched to its item by
// its running application's localized name, compared in full with the item's title.
//
// Every operation may be called from any thread. The refreshes read the Dock (accessibility
// calls that can take time) and belong on the caller's badge queue, never the main thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ax/AXUIElement.h"
#include "platform/runtime/Clock.h"

namespace vexilo {

class DockBadgeStore final {
  public:
    using AXUIElementRef = platform::ax::AXUIElementRef;

    // The Dock's bundle identifier and the subrole of its application items.
    static constexpr std::string_view kDockBundleIdentifier = "com.apple.dock";
    static constexpr std::string_view kApplicationDockItemSubrole = "AXApplicationDockItem";
    static constexpr std::string_view kStatusLabelAttribute = "AXStatusLabel";
    // A rebuild within this time of the last one does nothing; measured on the continuous
    // clock, so a wall clock set back cannot hold rebuilds off.
    static constexpr platform::runtime::Duration kRebuildInterval = std::chrono::seconds(2);

    DockBadgeStore() = default;
    DockBadgeStore(const DockBadgeStore&) = delete;
    DockBadgeStore& operator=(const DockBadgeStore&) = delete;

    // The last badge text read for the process (an empty text is a badge); none without one.
    std::optional<std::string> badge(pid_t pid) const;
    // Stores the text, or removes the entry for none; answers whether that changed anything.
    bool setBadge(pid_t pid, std::optional<std::string> text);
    void removeBadge(pid_t pid);

    // The cached Dock item with that title; null when the cache has none.
    AXUIElementRef cachedDockElement(std::string_view title) const;
    // Empties the cache and lets the next rebuild run at once.
    void invalidateDockCache();
    // Re-reads the Dock's application items, unless the last rebuild was under two seconds
    // ago. When the Dock, its list or the list's items cannot be read, the cache and its time
    // stay as they were, so the next call tries again at once.
    void rebuildDockCache();

    // Re-reads one process's badge; answers whether it changed. A pid without running
    // application or name answers false and keeps its entry.
    bool refreshBadge(pid_t pid);
    // Re-reads several processes' badges (one per localized name, the later pid winning);
    // answers the pids whose badge changed. Rebuilds only when the cache is empty.
    std::set<pid_t> refreshBadges(const std::vector<pid_t>& pids);

  private:
    // The key under which a title or name is cached: its canonical form, so that texts equal as
    // Unicode text find each other.
    static std::string keyOf(std::string_view text);
    // The localized name of the running process, or none.
    static std::optional<std::string> localizedName(pid_t pid);
    // The item's "AXStatusLabel" as text; none on any failure or another type.
    static std::optional<std::string> readStatusLabel(const AXUIElementRef& item);
    // The items of the Dock's "AXList", or none when any step cannot be read.
    static std::optional<std::vector<AXUIElementRef>> readDockItems();

    mutable std::mutex lock_;
    std::unordered_map<pid_t, std::string> badges_;                       // guarded by lock_
    std::unordered_map<std::string, AXUIElementRef> cachedDockElements_;  // guarded by lock_
    // When the cache was last rebuilt; none means never, or emptied on request.
    std::optional<platform::runtime::Instant> lastRebuildTime_;  // guarded by lock_
};

}  // namespace vexilo
