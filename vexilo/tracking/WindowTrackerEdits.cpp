// What accessibility events do to the store: the focus stamp at once, the debounced edits of
// single records and of a whole application, and the search for new windows.
#include <string>
#include <utility>

#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

namespace rt = platform::runtime;
using rt::Task;

void WindowTracker::handleFocusChange(std::optional<platform::cg::CGWindowID> number, pid_t pid) {
    if (!number) return;
    std::optional<CapturedWindow> touched;
    repository_->updateWindows(pid, [&](WindowSet& windows) {
        touched = touchWindowInSet(windows, *number, rt::currentDate());
    });
    // Sent although nothing a change report compares has changed: the stamp orders the lists.
    if (touched) sendEvent(WindowChanged{std::move(*touched)});
}

void WindowTracker::markMinimized(pid_t pid, WindowRef window, bool minimized) {
    publishChangeReport(repository_->modifyWindows(
        pid, [&](WindowSet& windows) { setMinimizedInSet(windows, window, minimized); }));
}

void WindowTracker::updateTitle(pid_t pid, WindowRef window, std::string title) {
    publishChangeReport(repository_->modifyWindows(
        pid, [&](WindowSet& windows) { setTitleInSet(windows, window, title); }));
}

void WindowTracker::updateGeometry(pid_t pid, WindowRef window, std::optional<bool> fullScreen,
                                   platform::cg::CGRect frame) {
    const rt::Date now = rt::currentDate();
    publishChangeReport(repository_->modifyWindows(pid, [&](WindowSet& windows) {
        setGeometryInSet(windows, window, fullScreen, frame, now);
    }));
}

void WindowTracker::markAppHidden(pid_t pid, bool hidden) {
    publishChangeReport(repository_->modifyWindows(
        pid, [&](WindowSet& windows) { windowsWithOwnerHidden(windows, hidden); }));
}

Task<void> WindowTracker::discoverNewWindows(Application application, pid_t pid) {
    const WindowDiscovery discovery = this->discovery();
    Records found = co_await discovery.discoverNew(application);
    if (found.empty()) co_return;
    const std::size_t count = found.size();
    WindowSet discovered(found.begin(), found.end());
    publishChangeReport(repository_->storeDiscovered(pid, std::move(discovered)));
    if (Logger::isEnabled()) {
        Logger::debug("New windows discovered",
                      "pid=" + std::to_string(pid) + ", count=" + std::to_string(count));
    }
}

}  // namespace vexilo
