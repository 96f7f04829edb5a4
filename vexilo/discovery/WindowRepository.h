// The window library's one store of known windows: for every process, the set of window records
// the library currently believes exist. It merges each discovery pass and reports what changed,
// keeps each window's preview with the time it was taken, remembers windows the library closed
// itself (suppressions), ignores chosen processes and drops windows whose elements fail a
// validity test. Every query answers from memory, with copies; one lock serialises all callers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/ChangeReport.h"
#include "vexilo/discovery/WindowSet.h"

namespace vexilo {

// The freshness of a cached preview when nobody sets another, in seconds.
inline constexpr double defaultPreviewCacheDuration = 30.0;

class WindowRepository final : public std::enable_shared_from_this<WindowRepository> {
  public:
    using CGWindowID = platform::cg::CGWindowID;
    using WindowIDSet = std::unordered_set<CGWindowID>;
    using ValidityTest = std::function<bool(const platform::ax::AXUIElementRef&)>;

    WindowRepository() = default;
    WindowRepository(const WindowRepository&) = delete;
    WindowRepository& operator=(const WindowRepository&) = delete;

    // Read and written without cacheLock, from any thread.
    double previewCacheDuration() const;
    void setPreviewCacheDuration(double seconds);
    std::unordered_set<pid_t> ignoredPIDs() const;
    void setIgnoredPIDs(std::unordered_set<pid_t> pids);

    // The order of the records a query answers: the store's own (none defined), or the most
    // recent lastInteractionTime first, equal times in the store's order.
    enum class Order { stored, newestFirst };

    // Queries. Each answers copies; no order is defined except for allWindows.
    std::vector<CapturedWindow> windowsForPID(pid_t pid, Order order = Order::stored) const;
    // Ids of the process's windows whose preview is fresh.
    WindowIDSet freshPreviewWindowIDs(pid_t pid) const;
    // Calls `visit` with each of the process's records under the lock, copying none (for counts
    // and tests over a set); `visit` must not call the store.
    template <class Visit>
    void forEachWindowForPID(pid_t pid, Visit&& visit) const {
        std::lock_guard lock(cacheLock);
        const auto entry = entries.find(pid);
        if (entry == entries.end()) return;
        for (const CapturedWindow& window : entry->second) visit(window);
    }
    // The first record with that id over all processes.
    std::optional<CapturedWindow> windowWithID(CGWindowID id) const;
    // The running applications with an entry whose activation policy is regular; the lock is
    // held only to copy the process ids.
    std::vector<platform::appkit::NSRunningApplicationRef> trackedRegularApplications() const;
    // Records whose bundle identifier is present and equal to `bundleID` as Unicode text.
    std::vector<CapturedWindow> windowsForBundleID(std::string_view bundleID,
                                                   Order order = Order::stored) const;
    // All records, the most recent lastInteractionTime first.
    std::vector<CapturedWindow> allWindows() const;
    // The preview of the first record with that id, whatever its age; null when none.
    platform::cf::ImageRef cachedPreview(CGWindowID id) const;
    WindowIDSet allFreshPreviewWindowIDs() const;
    bool isSuppressed(CGWindowID id, pid_t pid) const;

    // The queries above, run on the shared executor. The store must be owned by a shared_ptr;
    // the task keeps it alive.
    platform::runtime::Task<WindowSet> windowsAsyncForPID(pid_t pid);
    platform::runtime::Task<std::optional<CapturedWindow>> windowAsyncWithID(CGWindowID id);
    platform::runtime::Task<std::vector<CapturedWindow>> allWindowsAsync();
    platform::runtime::Task<std::vector<CapturedWindow>> windowsAsyncForBundleID(
        std::string bundleID);

    // Merges one discovery pass of the process: suppressed ids are skipped, a record without a
    // preview takes the stored one of its id, each discovered record replaces the stored ones
    // of its id, and windows the pass did not find stay. Answers what changed. An ignored
    // process, or one marked ended, stores nothing and answers the empty report.
    ChangeReport storeDiscovered(pid_t pid, WindowSet discovered);

    // Runs `edit` on the process's set (empty when absent) under cacheLock, stores the result
    // and answers the difference. `edit` must not call the store.
    template <class Edit>
    ChangeReport modifyWindows(pid_t pid, Edit&& edit) {
        std::lock_guard lock(cacheLock);
        WindowSet& windows = entries[pid];
        const WindowSet before = windows;
        edit(windows);
        return computeChangeReport(before, windows);
    }
    // The same without a report.
    template <class Edit>
    void updateWindows(pid_t pid, Edit&& edit) {
        std::lock_guard lock(cacheLock);
        edit(entries[pid]);
    }

    // Drops every record with that id from the process's set; creates no entry.
    void removeWindow(pid_t pid, CGWindowID id);
    // Records the id as suppressed for the process, so merges skip it, and drops its records.
    void suppressWindow(CGWindowID id, pid_t pid);
    void clearSuppressions(pid_t pid);
    void ensureEntry(pid_t pid);
    // Drops the process's entry and its suppressions.
    void removeApplication(pid_t pid);
    // The same in one section with reading what the entry held, which it answers: a merge cannot
    // land between the read and the removal, and of two callers only one gets the records. With
    // `ProcessEnd::terminated` the id is also marked ended: merges for it store nothing until
    // `markLaunched`.
    enum class ProcessEnd { stillRunning, terminated };
    WindowSet takeApplication(pid_t pid, ProcessEnd end);
    // A process with this id has launched: forgets its ended mark and gives it an entry.
    void markLaunched(pid_t pid);
    // Empties every entry; suppressions and ignored processes stay.
    void removeAllEntries();
    // Drops the process's windows whose element fails `isValid`, which runs without the lock and
    // may call anything; a window replaced meanwhile by a record with another element stays.
    // Answers the process's set afterwards.
    WindowSet purgeInvalidWindows(pid_t pid, const ValidityTest& isValid);
    // Stores the image as the preview of the first record with that id, stamped now.
    void setCachedPreview(platform::cf::ImageRef image, CGWindowID id);
    // Clears every preview older than previewCacheDuration.
    void expireStalePreviews();

    // Library-internal state: the tracker and the facade edit it directly, always holding
    // cacheLock, which is not re-entrant. Nothing calls the store while holding it.
    mutable std::mutex cacheLock;
    std::unordered_map<pid_t, WindowSet> entries;                // guarded by cacheLock
    std::unordered_map<pid_t, WindowIDSet> suppressedWindowIDs;  // guarded by cacheLock
    std::unordered_set<pid_t> terminatedPIDs;                    // guarded by cacheLock

  private:
    bool isIgnored(pid_t pid) const;
    // Called with cacheLock held.
    const CapturedWindow* firstWindowWithIDLocked(CGWindowID id, pid_t* owner) const;

    std::atomic<double> previewCacheDuration_{defaultPreviewCacheDuration};
    mutable std::mutex ignoredLock_;
    std::unordered_set<pid_t> ignoredPIDs_;  // guarded by ignoredLock_
};

}  // namespace vexilo
