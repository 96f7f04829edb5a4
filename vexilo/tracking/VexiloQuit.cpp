// Closing a window and quitting an application through the facade, and the clean-up after an
// application quit.
#include <string>
#include <utility>

#include "platform/runtime/Sleep.h"
#include "platform/runtime/Spawn.h"
#include "vexilo/discovery/ChangeReport.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/Vexilo.h"

namespace vexilo {

namespace rt = platform::runtime;
using rt::Task;

Task<WindowOperationResult<>> Vexilo::closeWindow(CapturedWindow window) {
    // The tracker's close presses the button on the window-operation queue; on success it
    // suppresses the window in the store and sends its windowDisappeared, here, away from the
    // main thread.
    auto tracker = tracker_;
    auto close = tracker->closeWindow(std::move(window));
    auto result = co_await std::move(close);
    co_return result;
}

// Polls, on the main thread, until the application has quit or the time is up. The deadline is
// on the continuous clock, so a wall clock set back cannot stretch it.
Task<void> pollQuit(std::weak_ptr<Vexilo> weak, Vexilo::Application application, double timeout) {
    const pid_t pid = application->processIdentifier();
    const auto deadline =
        rt::now() + std::chrono::duration_cast<rt::Duration>(
                        std::chrono::duration<double>(std::max(0.0, std::min(timeout, 1.0e9))));
    while (rt::now() < deadline) {
        (void)co_await rt::sleep(Vexilo::kQuitPollInterval);
        if (application->isTerminated()) {
            if (auto self = weak.lock()) self->applicationQuitCleanup(pid);
            co_return;
        }
    }
    if (Logger::isEnabled())
        Logger::debug("App ignored quit request", "pid=" + std::to_string(pid));
}

void Vexilo::quitApplication(const CapturedWindow& window, QuitMode mode, double timeout) {
    auto application =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
            window.ownerPID());
    if (!application) return;
    if (mode == QuitMode::forceTerminate) {
        (void)application->forceTerminate();
    } else {
        (void)application->terminate();
    }
    if (!(timeout > 0)) {
        // No time to wait: nothing is tested, also for an application that did quit.
        if (Logger::isEnabled()) {
            Logger::debug("App ignored quit request",
                          "pid=" + std::to_string(application->processIdentifier()));
        }
        return;
    }
    (void)rt::spawn(rt::mainQueue(), pollQuit(weak_from_this(), std::move(application), timeout));
}

void Vexilo::applicationQuitCleanup(pid_t pid) {
    // What a termination forgets, and the state too.
    forgetProcess(pid);
    appStates_.erase(pid);
    // One section takes and removes the entry and marks the process ended, so that the
    // tracker's own termination handling, which removes the same windows, finds nothing left:
    // each window is announced once, by whichever path removed it.
    const WindowSet removed =
        tracker_->repository()->takeApplication(pid, WindowRepository::ProcessEnd::terminated);
    std::unordered_set<platform::cg::CGWindowID> ids;
    for (const auto& w : removed) ids.insert(w.id());
    tracker_->publishChangeReport(ChangeReport({}, ids, {}));
    for (const auto& w : removed) windowIDChanged(w.id());
}

}  // namespace vexilo
