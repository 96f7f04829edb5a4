// The World's unresponsive switch and its scheduled flips.
#include <algorithm>

#include "sim/World.h"

namespace sim {

namespace {

// A flip without a pid applies to every process; a flip with a pid applies only to calls on that
// process.
bool inScope(const UnresponsiveFlip& flip, pid_t pid) { return !flip.pid || *flip.pid == pid; }

}  // namespace

// Without a pid this sets the switch for all processes; with a pid it sets only that process's
// hung flag, and an unknown pid changes nothing.
void World::setAccessibilityUnresponsive(bool unresponsive, std::optional<pid_t> pid) {
    std::lock_guard lock(mutex_);
    if (!pid) {
        unresponsive_.everyProcess = unresponsive;
        return;
    }
    if (Process* p = findProcess(*pid)) p->state.hung = unresponsive;
}

void World::setAccessibilityUnresponsiveAfterCalls(bool unresponsive, int calls,
                                                   std::optional<pid_t> pid) {
    std::lock_guard lock(mutex_);
    // Negative counts are clamped to zero, so such a flip takes effect on the next call in scope.
    unresponsive_.pending.push_back({pid, unresponsive, std::max(calls, 0), std::nullopt});
}

void World::setAccessibilityUnresponsiveAt(bool unresponsive, platform::runtime::Instant at,
                                           std::optional<pid_t> pid) {
    std::lock_guard lock(mutex_);
    unresponsive_.pending.push_back({pid, unresponsive, std::nullopt, at});
}

// Runs once per call on `process`, applying every due flip in scope in queue order, so a later
// flip overrides an earlier one.
bool World::callHangsLocked(Process& process) {
    const pid_t pid = process.state.pid;
    const auto now = platform::runtime::now();
    auto& pending = unresponsive_.pending;
    for (auto flip = pending.begin(); flip != pending.end();) {
        if (!inScope(*flip, pid)) {
            ++flip;
            continue;
        }
        // A flip carries either a count or a time. With a count of 2, the first two calls only
        // count it down (2 to 1 to 0), and the third applies it and already answers with the new
        // state.
        const bool due = flip->afterCalls ? *flip->afterCalls == 0 : *flip->at <= now;
        if (!due) {
            if (flip->afterCalls) --*flip->afterCalls;  // this call still answers as before
            ++flip;
            continue;
        }
        if (flip->pid) {
            process.state.hung = flip->unresponsive;
        } else {
            unresponsive_.everyProcess = flip->unresponsive;
        }
        flip = pending.erase(flip);
    }
    // The process is unresponsive if either the global switch or its own flag is set.
    return unresponsive_.everyProcess || process.state.hung;
}

}  // namespace sim
