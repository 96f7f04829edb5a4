/*
 * Answers workspace calls from the kernel's process table under its lock and journals each one
 * under "appkit". Process records come from recordLocked. Hide, unhide, activate and the
 * terminations all go through request, which journals the call and then applies its effect under a
 * change lock. Termination follows the process's quit behaviour: ignore the request, quit later on
 * the global executor, or quit at once.
 */
#include "sim/workspace/WorkspaceBackend.h"

#include <memory>

#include "platform/runtime/Executor.h"
#include "sim/AppIcons.h"
#include "sim/Kernel.h"

namespace sim {

namespace {

JournalEntry entry(const char* call, pid_t pid) {
    return {"appkit", call, pid, "", std::nullopt, "", 0};
}

}  // namespace

// An icon is drawn once per pid and reused on later calls; a process without an icon gets a null
// image.
platform::appkit::ProcessRecord WorkspaceBackend::recordLocked(const ProcessState& p) {
    platform::cf::ImageRef icon;
    if (p.icon) {
        auto& cached = icons_[p.pid];
        if (!cached) cached = drawAppIcon(p.name, p.colour);
        icon = cached;
    }
    return {p.pid, p.bundleID, p.name, p.policy, p.hidden, icon};
}

std::vector<platform::appkit::ProcessRecord> WorkspaceBackend::runningApplications() {
    auto lock = kernel_.lock();
    kernel_.record(entry("runningApplications", 0));
    std::vector<platform::appkit::ProcessRecord> out;
    // This relies on every pid in the launch order having a process.
    for (pid_t pid : kernel_.launchOrderLocked())
        out.push_back(recordLocked(*kernel_.processLocked(pid)));
    return out;
}

std::optional<platform::appkit::ProcessRecord> WorkspaceBackend::application(pid_t pid) {
    auto lock = kernel_.lock();
    // The call is journalled even when the pid names no process.
    kernel_.recordMade([pid] { return entry("NSRunningApplication", pid); });
    const ProcessState* p = kernel_.processLocked(pid);
    if (!p) return std::nullopt;
    return recordLocked(*p);
}

std::optional<pid_t> WorkspaceBackend::frontmostApplication() {
    auto lock = kernel_.lock();
    // When there is no frontmost application, the journal entry carries pid 0.
    kernel_.record(entry("frontmostApplication", kernel_.frontmostLocked().value_or(0)));
    return kernel_.frontmostLocked();
}

template <class Effect>
bool WorkspaceBackend::request(const char* call, pid_t pid, std::string name, Effect effect) {
    // The journal entry is written before the effect runs, so it comes ahead of any changes the
    // effect makes, all under the same change lock.
    Kernel::ChangeLock lock(kernel_);
    const ProcessState* p = kernel_.processLocked(pid);
    JournalEntry e = entry(call, pid);
    e.name = std::move(name);
    // An unknown pid is journalled with result 1 and gets no effect.
    e.result = p ? 0 : 1;
    kernel_.record(std::move(e));
    if (p) effect(*p);
    return p != nullptr;
}

bool WorkspaceBackend::hide(pid_t pid) {
    return request("hide", pid, "",
                   [this](const ProcessState& p) { kernel_.setHiddenLocked(p.pid, true); });
}

bool WorkspaceBackend::unhide(pid_t pid) {
    return request("unhide", pid, "",
                   [this](const ProcessState& p) { kernel_.setHiddenLocked(p.pid, false); });
}

bool WorkspaceBackend::activate(pid_t pid,
                                platform::appkit::NSApplicationActivationOptions options) {
    return request("activate", pid, "options=" + std::to_string(options),
                   [this](const ProcessState& p) { kernel_.activateLocked(p.pid); });
}

bool WorkspaceBackend::end(const char* call, pid_t pid, bool force) {
    using Kind = QuitBehaviour::Kind;
    QuitBehaviour behaviour;
    // The behaviour is copied out while the lock is held; quitting happens after request returns,
    // because quit takes the lock itself.
    const bool ran =
        request(call, pid, "", [&](const ProcessState& p) { behaviour = p.quitBehaviour; });
    if (!ran) return false;
    // ignoresTerminate ignores terminate but not forceTerminate, while ignoresBoth ignores both.
    // The call still reports true, since the process exists.
    const bool ignores =
        behaviour.kind == Kind::ignoresBoth || (!force && behaviour.kind == Kind::ignoresTerminate);
    if (ignores) return true;
    // A delayed quit applies only to a plain terminate with a positive delay; a zero delay or a
    // force quits at once.
    if (!force && behaviour.kind == Kind::quitsAfterDelay && behaviour.delay > Duration{0}) {
        // The machine may be gone by then; its liveness token tells.
        std::weak_ptr<void> alive = kernel_.aliveToken();
        Kernel* kernel = &kernel_;
        (void)platform::runtime::globalExecutor().asyncAfter(behaviour.delay, [alive, kernel, pid] {
            // If the liveness token has expired, the kernel pointer is never used and nothing
            // happens.
            if (auto held = alive.lock()) kernel->quit(pid);
        });
        return true;
    }
    // quit takes the kernel's lock itself.
    kernel_.quit(pid);
    return true;
}

bool WorkspaceBackend::terminate(pid_t pid) { return end("terminate", pid, false); }

bool WorkspaceBackend::forceTerminate(pid_t pid) { return end("forceTerminate", pid, true); }

}  // namespace sim
