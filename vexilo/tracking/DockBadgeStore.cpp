/*
 * Keeps the last Dock badge text per process, plus a cache of the Dock's application items keyed
 * by the canonical form of their titles, both behind one mutex. A refresh takes a process's
 * localized name, looks its item up in the cache, and rebuilds the cache when needed. It then
 * reads the item's status label and stores it through setBadge, whose answer says whether anything
 * changed. The rebuild reads the Dock without the lock and takes the lock only to swap in the new
 * items. A throttle time stamped by each successful rebuild and cleared by invalidateDockCache
 * decides whether a rebuild runs.
 */
#include "vexilo/tracking/DockBadgeStore.h"

#include <utility>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/String.h"
#include "platform/foundation/UnicodeText.h"
#include "vexilo/discovery/AXElementAccess.h"

namespace vexilo {

namespace pax = platform::ax;
namespace cf = platform::cf;
using platform::appkit::NSRunningApplication;
using platform::appkit::NSWorkspace;

namespace {

// A role, subrole or title read straight from the interface: any failure, the cannot-complete
// code included, or a value that is not text gives none.
std::optional<std::string> plainText(const pax::AXUIElementRef& element, std::string_view name) {
    cf::TypeRef value;
    if (pax::AXUIElementCopyAttributeValue(element, name, &value) != pax::kAXErrorSuccess) {
        return std::nullopt;
    }
    auto text = cf::cast<cf::String>(value);
    if (!text) return std::nullopt;
    return text->value();
}

}  // namespace

std::optional<std::string> DockBadgeStore::badge(pid_t pid) const {
    // Answers a copy taken under the lock, so later writes cannot alter it.
    std::lock_guard lock(lock_);
    auto it = badges_.find(pid);
    if (it == badges_.end()) return std::nullopt;
    return it->second;
}

// Four outcomes: none with no entry answers false; none with an entry erases it and answers true;
// a new pid inserts and answers true; an existing pid answers true only if the text differs.
bool DockBadgeStore::setBadge(pid_t pid, std::optional<std::string> text) {
    std::lock_guard lock(lock_);
    auto it = badges_.find(pid);
    if (!text) {
        if (it == badges_.end()) return false;
        badges_.erase(it);
        return true;
    }
    if (it == badges_.end()) {
        badges_.emplace(pid, std::move(*text));
        return true;
    }
    if (it->second == *text) return false;
    it->second = std::move(*text);
    return true;
}

void DockBadgeStore::removeBadge(pid_t pid) {
    std::lock_guard lock(lock_);
    badges_.erase(pid);
}

DockBadgeStore::AXUIElementRef DockBadgeStore::cachedDockElement(std::string_view title) const {
    // The key is computed before the lock is taken, so the Unicode work never holds it.
    const std::string key = keyOf(title);
    std::lock_guard lock(lock_);
    auto it = cachedDockElements_.find(key);
    return it == cachedDockElements_.end() ? nullptr : it->second;
}

void DockBadgeStore::invalidateDockCache() {
    std::lock_guard lock(lock_);
    cachedDockElements_.clear();
    // Clearing the time as well as the items makes the next rebuildDockCache skip the two-second
    // throttle.
    lastRebuildTime_.reset();
}

std::optional<std::vector<pax::AXUIElementRef>> DockBadgeStore::readDockItems() {
    platform::appkit::NSRunningApplicationRef dock;
    // The first running application with the Dock's bundle identifier is the one read.
    for (const auto& app : NSWorkspace::shared().runningApplications()) {
        if (app->bundleIdentifier() == kDockBundleIdentifier) {
            dock = app;
            break;
        }
    }
    if (!dock) return std::nullopt;
    // The Dock process's application element, then its first child whose role is the list role,
    // then that list's children.
    auto children = elementArrayAttribute(
        pax::AXUIElementCreateApplication(dock->processIdentifier()), pax::kAXChildrenAttribute);
    // Both a failed read and a null array answer none.
    if (!children || !*children) return std::nullopt;
    pax::AXUIElementRef list;
    for (const auto& child : **children) {
        if (plainText(child, pax::kAXRoleAttribute) == std::string_view(pax::kAXListRole)) {
            list = child;
            break;
        }
    }
    if (!list) return std::nullopt;
    auto items = elementArrayAttribute(list, pax::kAXChildrenAttribute);
    if (!items || !*items) return std::nullopt;
    return std::move(**items);
}

void DockBadgeStore::rebuildDockCache() {
    {
        std::lock_guard lock(lock_);
        // Only the throttle check holds the lock; the slow Dock walk in readDockItems runs without
        // it, so badge reads are not held up.
        if (lastRebuildTime_ && platform::runtime::now() - *lastRebuildTime_ < kRebuildInterval) {
            return;
        }
    }
    auto items = readDockItems();
    // A failed read returns before stamping the time, so the next call retries at once.
    if (!items) return;
    // The walk holds the lock, so that a badge read never sees half a cache.
    std::lock_guard lock(lock_);
    // The old entries are dropped, not merged. Items whose titles share a canonical form keep only
    // the last one.
    lastRebuildTime_ = platform::runtime::now();
    cachedDockElements_.clear();
    for (const auto& item : *items) {
        // An unreadable subrole counts as a mismatch, so that item is skipped.
        if (plainText(item, pax::kAXSubroleAttribute) != kApplicationDockItemSubrole) continue;
        auto itemTitle = plainText(item, pax::kAXTitleAttribute);
        if (!itemTitle) continue;
        cachedDockElements_[keyOf(*itemTitle)] = item;
    }
}

bool DockBadgeStore::refreshBadge(pid_t pid) {
    auto name = localizedName(pid);
    if (!name) return false;
    auto item = cachedDockElement(*name);
    // On a miss the rebuild may be a throttled no-op. A name still missing afterwards removes the
    // badge, which answers true only if an entry existed.
    if (!item) {
        rebuildDockCache();
        item = cachedDockElement(*name);
        if (!item) return setBadge(pid, std::nullopt);
    }
    // An unreadable status label is none, so it removes the entry, exactly as a missing item does.
    return setBadge(pid, readStatusLabel(item));
}

std::set<pid_t> DockBadgeStore::refreshBadges(const std::vector<pid_t>& pids) {
    std::set<pid_t> changed;
    std::unordered_map<std::string, pid_t> byName;
    for (pid_t pid : pids) {
        // Pids without a running application or name are left out entirely, so their entries stay
        // untouched.
        if (auto name = localizedName(pid)) byName[keyOf(*name)] = pid;
    }
    if (byName.empty()) return changed;
    bool empty;
    {
        std::lock_guard lock(lock_);
        empty = cachedDockElements_.empty();
    }
    // A non-empty but stale cache is used as it stands. Names missing from it go down the erase
    // path below.
    if (empty) rebuildDockCache();
    std::unordered_map<std::string, AXUIElementRef> items;
    {
        std::lock_guard lock(lock_);
        // A snapshot copy, so the status-label reads below run without the lock.
        items = cachedDockElements_;
    }
    // The Dock could not be read, so every badge is kept and no change is reported.
    if (items.empty()) return changed;
    for (const auto& [key, pid] : byName) {
        auto item = items.find(key);
        if (item != items.end()) {
            if (setBadge(pid, readStatusLabel(item->second))) changed.insert(pid);
            continue;
        }
        // No item for the name: the application has no Dock icon, so no badge.
        std::lock_guard lock(lock_);
        // The erase count tells whether there was a badge to drop, which is what counts as a
        // change.
        if (badges_.erase(pid) > 0) changed.insert(pid);
    }
    return changed;
}

std::string DockBadgeStore::keyOf(std::string_view text) {
    return platform::foundation::canonicalForm(text);
}

std::optional<std::string> DockBadgeStore::localizedName(pid_t pid) {
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    if (!app) return std::nullopt;
    return app->localizedName();
}

std::optional<std::string> DockBadgeStore::readStatusLabel(const AXUIElementRef& item) {
    auto label = stringAttribute(item, kStatusLabelAttribute);
    if (!label) return std::nullopt;
    return *label;
}

}  // namespace vexilo
