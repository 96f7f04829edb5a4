#include "vexilo/discovery/WindowRepository.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace {

// Copies of the records in `order`: as given, or the most recent lastInteractionTime first with
// equal times as given. Only the pointers are sorted and each record is copied once, into its
// place: sorting the records themselves would move each heavy record many times.
std::vector<CapturedWindow> copyInOrder(std::vector<const CapturedWindow*>& records,
                                        WindowRepository::Order order) {
    if (order == WindowRepository::Order::newestFirst) {
        std::stable_sort(records.begin(), records.end(),
                         [](const CapturedWindow* a, const CapturedWindow* b) {
                             return a->lastInteractionTime() > b->lastInteractionTime();
                         });
    }
    std::vector<CapturedWindow> out;
    out.reserve(records.size());
    for (const CapturedWindow* window : records) out.push_back(*window);
    return out;
}

using platform::cg::CGWindowID;
using platform::runtime::Date;
using platform::runtime::Task;

double ageInSeconds(const CapturedWindow& window, Date now) {
    return std::chrono::duration<double>(now - *window.previewTimestamp()).count();
}

// A preview stamped in the future (the wall clock was set back) counts as stale: otherwise it
// would stay fresh, and never be refreshed, until the clock caught up with its stamp.
bool isFresh(const CapturedWindow& window, Date now, double duration) {
    if (!window.cachedPreview() || !window.previewTimestamp()) return false;
    const double age = ageInSeconds(window, now);
    return age >= 0 && age <= duration;
}

bool isStale(const CapturedWindow& window, Date now, double duration) {
    if (!window.previewTimestamp()) return false;
    const double age = ageInSeconds(window, now);
    return age < 0 || age > duration;
}

void appendFreshIDs(const WindowSet& windows, Date now, double duration,
                    std::unordered_set<CGWindowID>& out) {
    for (const CapturedWindow& window : windows) {
        if (isFresh(window, now, duration)) out.insert(window.id());
    }
}

std::string pidDetail(pid_t pid) { return "pid=" + std::to_string(pid); }

template <class F>
auto onSharedExecutor(F query) -> Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto handle = platform::runtime::spawnFn(
        platform::runtime::globalExecutor(),
        [query = std::move(query)]() mutable -> Task<R> { co_return query(); });
    co_return co_await handle;
}

}  // namespace

// Properties read without cacheLock.

double WindowRepository::previewCacheDuration() const { return previewCacheDuration_.load(); }

void WindowRepository::setPreviewCacheDuration(double seconds) {
    previewCacheDuration_.store(seconds);
}

std::unordered_set<pid_t> WindowRepository::ignoredPIDs() const {
    std::lock_guard lock(ignoredLock_);
    return ignoredPIDs_;
}

void WindowRepository::setIgnoredPIDs(std::unordered_set<pid_t> pids) {
    std::lock_guard lock(ignoredLock_);
    ignoredPIDs_ = std::move(pids);
}

bool WindowRepository::isIgnored(pid_t pid) const {
    std::lock_guard lock(ignoredLock_);
    return ignoredPIDs_.contains(pid);
}

const CapturedWindow* WindowRepository::firstWindowWithIDLocked(CGWindowID id, pid_t* owner) const {
    // One probe for every application's set: a record is not small to make.
    const CapturedWindow probe(CapturedWindow::Fields{.id = id});
    for (const auto& [pid, windows] : entries) {
        if (const CapturedWindow* window = firstWindowWithSameID(windows, probe)) {
            if (owner) *owner = pid;
            return window;
        }
    }
    return nullptr;
}

// Queries.

std::vector<CapturedWindow> WindowRepository::windowsForPID(pid_t pid, Order order) const {
    std::lock_guard lock(cacheLock);
    const auto entry = entries.find(pid);
    if (entry == entries.end()) return {};
    if (order == Order::stored) return {entry->second.begin(), entry->second.end()};
    std::vector<const CapturedWindow*> records;
    records.reserve(entry->second.size());
    for (const CapturedWindow& window : entry->second) records.push_back(&window);
    return copyInOrder(records, order);
}

WindowRepository::WindowIDSet WindowRepository::freshPreviewWindowIDs(pid_t pid) const {
    std::lock_guard lock(cacheLock);
    const Date now = platform::runtime::currentDate();
    WindowIDSet fresh;
    if (const auto entry = entries.find(pid); entry != entries.end()) {
        appendFreshIDs(entry->second, now, previewCacheDuration(), fresh);
    }
    return fresh;
}

std::optional<CapturedWindow> WindowRepository::windowWithID(CGWindowID id) const {
    std::lock_guard lock(cacheLock);
    const CapturedWindow* window = firstWindowWithIDLocked(id, nullptr);
    if (!window) return std::nullopt;
    return *window;
}

std::vector<platform::appkit::NSRunningApplicationRef>
WindowRepository::trackedRegularApplications() const {
    std::vector<pid_t> pids;
    {
        std::lock_guard lock(cacheLock);
        pids.reserve(entries.size());
        for (const auto& entry : entries) pids.push_back(entry.first);
    }
    std::vector<platform::appkit::NSRunningApplicationRef> applications;
    for (pid_t pid : pids) {
        auto application =
            platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
        if (application && application->activationPolicy() ==
                               platform::appkit::NSApplicationActivationPolicyRegular) {
            applications.push_back(std::move(application));
        }
    }
    return applications;
}

std::vector<CapturedWindow> WindowRepository::windowsForBundleID(std::string_view bundleID,
                                                               Order order) const {
    const std::optional<std::string> wanted{std::string(bundleID)};
    std::lock_guard lock(cacheLock);
    std::vector<const CapturedWindow*> records;
    for (const auto& entry : entries) {
        for (const CapturedWindow& window : entry.second) {
            if (window.ownerBundleID() && optionalTextsEqual(window.ownerBundleID(), wanted)) {
                records.push_back(&window);
            }
        }
    }
    return copyInOrder(records, order);
}

std::vector<CapturedWindow> WindowRepository::allWindows() const {
    std::lock_guard lock(cacheLock);
    std::vector<const CapturedWindow*> records;
    for (const auto& entry : entries) {
        for (const CapturedWindow& window : entry.second) records.push_back(&window);
    }
    return copyInOrder(records, Order::newestFirst);
}

platform::cf::ImageRef WindowRepository::cachedPreview(CGWindowID id) const {
    std::lock_guard lock(cacheLock);
    const CapturedWindow* window = firstWindowWithIDLocked(id, nullptr);
    return window ? window->cachedPreview() : nullptr;
}

WindowRepository::WindowIDSet WindowRepository::allFreshPreviewWindowIDs() const {
    std::lock_guard lock(cacheLock);
    const Date now = platform::runtime::currentDate();
    const double duration = previewCacheDuration();
    WindowIDSet fresh;
    for (const auto& entry : entries) appendFreshIDs(entry.second, now, duration, fresh);
    return fresh;
}

bool WindowRepository::isSuppressed(CGWindowID id, pid_t pid) const {
    std::lock_guard lock(cacheLock);
    const auto suppressed = suppressedWindowIDs.find(pid);
    return suppressed != suppressedWindowIDs.end() && suppressed->second.contains(id);
}

Task<WindowSet> WindowRepository::windowsAsyncForPID(pid_t pid) {
    return onSharedExecutor([self = shared_from_this(), pid] {
        const auto windows = self->windowsForPID(pid);
        return WindowSet(windows.begin(), windows.end());
    });
}

Task<std::optional<CapturedWindow>> WindowRepository::windowAsyncWithID(CGWindowID id) {
    return onSharedExecutor([self = shared_from_this(), id] { return self->windowWithID(id); });
}

Task<std::vector<CapturedWindow>> WindowRepository::allWindowsAsync() {
    return onSharedExecutor([self = shared_from_this()] { return self->allWindows(); });
}

Task<std::vector<CapturedWindow>> WindowRepository::windowsAsyncForBundleID(std::string bundleID) {
    return onSharedExecutor([self = shared_from_this(), bundleID = std::move(bundleID)] {
        return self->windowsForBundleID(bundleID);
    });
}

// Updates.

// The merge edits the stored set in place and builds its report from the records it replaced,
// which come out as the difference between the set before and after: an id the pass does not
// touch keeps its records unchanged, and every touched id ends with exactly one record, the
// pass's. Replaced records are unlinked, not destroyed, until the report is made, so that the
// first stored record of each id can be compared with its successor without a copy of the set.
ChangeReport WindowRepository::storeDiscovered(pid_t pid, WindowSet discovered) {
    if (isIgnored(pid)) return ChangeReport::empty();
    std::lock_guard lock(cacheLock);
    if (terminatedPIDs.contains(pid)) return ChangeReport::empty();
    const auto suppressedEntry = suppressedWindowIDs.find(pid);
    const WindowIDSet* suppressed =
        suppressedEntry == suppressedWindowIDs.end() ? nullptr : &suppressedEntry->second;
    WindowSet& merged = entries[pid];
    const std::size_t oldCount = merged.size();
    const std::size_t discoveredCount = discovered.size();

    // Each record of the pass to merge, with the first stored record of its id before the merge
    // and, once that record has left the store, where its node waits in `replaced`. Records keep
    // their address while they move between the sets as nodes.
    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
    struct Step {
        WindowSet::iterator record;
        const CapturedWindow* merged;
        const CapturedWindow* before;
        std::size_t beforeNode = kNoNode;
    };
    std::vector<Step> steps;
    steps.reserve(discovered.size());
    for (auto it = discovered.begin(); it != discovered.end(); ++it) {
        if (suppressed && suppressed->contains(it->id())) continue;
        steps.push_back({it, &*it, firstWindowWithSameID(merged, *it)});
    }

    std::vector<WindowSet::node_type> replaced;  // alive until the report is made
    replaced.reserve(steps.size());
    for (Step& step : steps) {
        auto node = discovered.extract(step.record);
        CapturedWindow& record = node.value();
        const CapturedWindow* stored = firstWindowWithSameID(merged, record);
        if (!record.cachedPreview() && stored && stored->cachedPreview()) {
            record.setCachedPreview(stored->cachedPreview());
            record.setPreviewTimestamp(stored->previewTimestamp());
        }
        for (; stored; stored = firstWindowWithSameID(merged, record)) {
            if (stored == step.before) step.beforeNode = replaced.size();
            replaced.push_back(merged.extract(merged.find(*stored)));
        }
        merged.insert(std::move(node));
    }

    // A pass may hold two records of one id; the one merged last is the id's record now. The
    // sets are sized first, so that a pass that changes every window never rehashes them.
    std::size_t addedCount = 0, modifiedCount = 0;
    for (Step& step : steps) {
        step.merged = firstWindowWithSameID(merged, *step.merged);
        if (!step.before) {
            ++addedCount;
        } else if (visiblePropertiesDiffer(*step.before, *step.merged)) {
            ++modifiedCount;
        } else {
            step.before = nullptr;
            step.merged = nullptr;
        }
    }
    WindowSet added, modified;
    if (addedCount) added.reserve(addedCount);
    if (modifiedCount) modified.reserve(modifiedCount);
    for (const Step& step : steps) {
        if (!step.merged) continue;
        const CapturedWindow& after = *step.merged;
        if (!step.before) {
            added.insert(after);
        } else {
            // The report's record is the old record's node, assigned the new values: no node or
            // text buffer is made for it, and the old record is not destroyed here.
            if (step.beforeNode != kNoNode && !replaced[step.beforeNode].empty()) {
                auto node = std::move(replaced[step.beforeNode]);
                node.value() = after;
                modified.insert(std::move(node));
            } else {
                modified.insert(after);
            }
        }
    }
    ChangeReport report(std::move(added), {}, std::move(modified));

    if (Logger::isEnabled()) {
        Logger::debug("Store merge result", pidDetail(pid) + ", old=" + std::to_string(oldCount) +
                                                ", discovered=" + std::to_string(discoveredCount) +
                                                ", merged=" + std::to_string(merged.size()));
        if (report.hasChanges()) {
            Logger::debug("Repository updated",
                          pidDetail(pid) + ", added=" + std::to_string(report.added().size()) +
                              ", removed=0, modified=" + std::to_string(report.modified().size()));
        }
    }
    return report;
}

void WindowRepository::removeWindow(pid_t pid, CGWindowID id) {
    std::lock_guard lock(cacheLock);
    if (const auto entry = entries.find(pid); entry != entries.end()) {
        eraseWindowsWithID(entry->second, id);
    }
}

void WindowRepository::suppressWindow(CGWindowID id, pid_t pid) {
    std::lock_guard lock(cacheLock);
    suppressedWindowIDs[pid].insert(id);
    if (const auto entry = entries.find(pid); entry != entries.end()) {
        eraseWindowsWithID(entry->second, id);
    }
    Logger::debug("Suppressed window", pidDetail(pid) + ", windowID=" + std::to_string(id));
}

void WindowRepository::clearSuppressions(pid_t pid) {
    std::lock_guard lock(cacheLock);
    const auto suppressed = suppressedWindowIDs.find(pid);
    if (suppressed == suppressedWindowIDs.end()) return;
    const bool hadAny = !suppressed->second.empty();
    suppressedWindowIDs.erase(suppressed);
    if (hadAny) Logger::debug("Cleared suppressions", pidDetail(pid));
}

void WindowRepository::ensureEntry(pid_t pid) {
    std::lock_guard lock(cacheLock);
    entries.try_emplace(pid);
}

void WindowRepository::removeApplication(pid_t pid) {
    std::lock_guard lock(cacheLock);
    entries.erase(pid);
    suppressedWindowIDs.erase(pid);
}

WindowSet WindowRepository::takeApplication(pid_t pid, ProcessEnd end) {
    std::lock_guard lock(cacheLock);
    WindowSet taken;
    if (auto entry = entries.find(pid); entry != entries.end()) {
        taken = std::move(entry->second);
        entries.erase(entry);
    }
    suppressedWindowIDs.erase(pid);
    if (end == ProcessEnd::terminated) terminatedPIDs.insert(pid);
    return taken;
}

void WindowRepository::markLaunched(pid_t pid) {
    std::lock_guard lock(cacheLock);
    terminatedPIDs.erase(pid);
    entries.try_emplace(pid);
}

void WindowRepository::removeAllEntries() {
    std::lock_guard lock(cacheLock);
    entries.clear();
}

WindowSet WindowRepository::purgeInvalidWindows(pid_t pid, const ValidityTest& isValid) {
    WindowSet snapshot;
    {
        std::lock_guard lock(cacheLock);
        if (const auto entry = entries.find(pid); entry != entries.end()) snapshot = entry->second;
    }
    if (snapshot.empty()) return {};
    Logger::debug("Purify checking",
                  pidDetail(pid) + ", cached=" + std::to_string(snapshot.size()));

    // Failing elements by id, in the order first met; a later failure of an id replaces its
    // element.
    std::vector<std::pair<CGWindowID, platform::ax::AXUIElementRef>> failed;
    std::unordered_map<CGWindowID, std::size_t> failedIndex;
    for (const CapturedWindow& window : snapshot) {
        if (isValid(window.axElement())) continue;
        const auto [slot, inserted] = failedIndex.try_emplace(window.id(), failed.size());
        if (inserted) {
            failed.emplace_back(window.id(), window.axElement());
        } else {
            failed[slot->second].second = window.axElement();
        }
    }

    std::lock_guard lock(cacheLock);
    const auto entry = entries.find(pid);
    std::vector<CGWindowID> removed;
    if (entry != entries.end()) {
        for (const auto& [id, element] : failed) {
            const CapturedWindow* current = firstWindowWithID(entry->second, id);
            if (!current || !platform::cf::CFEqual(current->axElement(), element)) continue;
            eraseWindowsWithID(entry->second, id);
            removed.push_back(id);
        }
    }
    if (!removed.empty()) {
        std::string ids;
        for (CGWindowID id : removed) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        Logger::debug(
            "Purging invalid windows",
            pidDetail(pid) + ", count=" + std::to_string(removed.size()) + ", ids=[" + ids + "]");
    }
    return entry == entries.end() ? WindowSet() : entry->second;
}

void WindowRepository::setCachedPreview(platform::cf::ImageRef image, CGWindowID id) {
    std::lock_guard lock(cacheLock);
    const Date now = platform::runtime::currentDate();
    pid_t owner = 0;
    const CapturedWindow* window = firstWindowWithIDLocked(id, &owner);
    if (!window) return;
    // The record is relinked, not copied: the preview takes no part in hashing or equality.
    WindowSet& windows = entries.at(owner);
    auto node = windows.extract(windows.find(*window));
    node.value().setCachedPreview(std::move(image));
    node.value().setPreviewTimestamp(now);
    windows.insert(std::move(node));
}

void WindowRepository::expireStalePreviews() {
    std::lock_guard lock(cacheLock);
    const Date now = platform::runtime::currentDate();
    const double duration = previewCacheDuration();
    for (auto& entry : entries) {
        WindowSet& windows = entry.second;
        std::vector<WindowSet::node_type> stale;
        for (auto it = windows.cbegin(); it != windows.cend();) {
            if (isStale(*it, now, duration)) {
                stale.push_back(windows.extract(it++));
            } else {
                ++it;
            }
        }
        for (auto& node : stale) {
            node.value().setCachedPreview(nullptr);
            node.value().setPreviewTimestamp(std::nullopt);
            windows.insert(std::move(node));
        }
    }
}

}  // namespace vexilo
