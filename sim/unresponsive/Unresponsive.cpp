/*
 * Keeps the hang switch of the accessibility interface. set changes it at once, and the scheduled
 * forms queue flips. For each call on a process, callHangsLocked runs under the kernel's lock and
 * applies the flips now due for that process before it answers. The every-process switch lives
 * here, and one process's switch lives in the kernel's process state.
 */
#include "sim/unresponsive/Unresponsive.h"

#include <algorithm>

#include "sim/Kernel.h"

namespace sim {

namespace {

// A flip without a pid is in scope for calls on every process; a flip with a pid is in scope only
// for calls on that process.
bool inScope(const UnresponsiveFlip& flip, pid_t pid) { return !flip.pid || *flip.pid == pid; }

}  // namespace

Unresponsive::Unresponsive(Kernel& kernel) : kernel_(kernel) {}

void Unresponsive::set(bool unresponsive, std::optional<pid_t> pid) {
    auto lock = kernel_.lock();
    // Without a pid only the every-process switch changes and each process's own switch stays, so
    // turning the global switch off leaves a process hung on its own still hung.
    if (!pid) {
        everyProcess_ = unresponsive;
        return;
    }
    kernel_.setHungLocked(*pid, unresponsive);
}

void Unresponsive::setAfterCalls(bool unresponsive, int calls, std::optional<pid_t> pid) {
    auto lock = kernel_.lock();
    // A negative count is clamped to 0, so such a flip falls due on the very next call of its
    // scope.
    pending_.push_back({pid, unresponsive, std::max(calls, 0), std::nullopt});
}

void Unresponsive::setAt(bool unresponsive, platform::runtime::Instant at,
                         std::optional<pid_t> pid) {
    auto lock = kernel_.lock();
    pending_.push_back({pid, unresponsive, std::nullopt, at});
}

bool Unresponsive::callHangsLocked(pid_t pid) {
    const auto now = platform::runtime::now();
    auto& pending = pending_;
    // Erasing returns the next flip, so several flips due for one call apply in queue order and
    // the last one applied decides the state.
    for (auto flip = pending.begin(); flip != pending.end();) {
        if (!inScope(*flip, pid)) {
            ++flip;
            continue;
        }
        // A counted flip with afterCalls 2 lets the first call take it to 1 and the second to 0,
        // both answering as before, and the third call applies it.
        const bool due = flip->afterCalls ? *flip->afterCalls == 0 : *flip->at <= now;
        if (!due) {
            if (flip->afterCalls) --*flip->afterCalls;  // this call still answers as before
            ++flip;
            continue;
        }
        if (flip->pid) {
            // The flip is in scope, so its pid is the calling `pid`.
            kernel_.setHungLocked(pid, flip->unresponsive);
        } else {
            everyProcess_ = flip->unresponsive;
        }
        flip = pending.erase(flip);
    }
    const ProcessState* process = kernel_.processLocked(pid);
    // An unknown pid hangs only while the every-process switch is on.
    return everyProcess_ || (process && process->hung);
}

}  // namespace sim
