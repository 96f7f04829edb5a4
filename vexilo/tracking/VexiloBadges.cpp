// Dock badges of the facade: single-application reads, the full refresh, polling once a second
// and the polling's pause after the machine wakes, until the accessibility interface answers
// again. Every Dock read runs on the badge queue; what follows from it runs on the main thread.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/cf/RunLoop.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Spawn.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/Vexilo.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace cf = platform::cf;
using rt::Task;

namespace {

// Formats a set as "[3, 7]", and an empty set as "[]". The size check starts counting after the
// one-character "[", so a separator goes before every pid but the first.
std::string pidList(const std::set<pid_t>& pids) {
    std::string text = "[";
    for (pid_t pid : pids) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(pid);
    }
    return text + "]";
}

// Converts to floating seconds, for example 1 s to 1.0, for the run-loop timer and the log lines.
double seconds(rt::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

void Vexilo::refreshBadge(pid_t pid) {
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    // The store is captured by shared pointer, so the badge-queue block touches no facade field.
    // Only a read that reports a change hops back to the main thread.
    badgeQueue_.async([store = badgeStore_, pid, weak] {
        if (!store->refreshBadge(pid)) return;
        if (Logger::isEnabled()) Logger::debug("Badge changed", "pid=" + std::to_string(pid));
        rt::mainQueue().async([weak, pid] {
            auto self = weak.lock();
            if (!self) return;
            // Pids without a state are ignored, and no state is made for them.
            if (auto it = self->appStates_.find(pid); it != self->appStates_.end()) {
                it->second->bumpBadgeVersion();
                it->second->bumpWindowVersion();
            }
        });
    });
}

void Vexilo::refreshAllBadges() {
    std::vector<pid_t> tracked;
    // The pid lists are gathered on the main thread, where the fields live, and copies are handed
    // to the queue.
    for (const auto& app : trackedApplications_) tracked.push_back(app->processIdentifier());
    const std::vector<pid_t> states = statePIDs();
    if (Logger::isEnabled()) {
        Logger::debug("Badge full refresh triggered",
                      "tracked=" + std::to_string(tracked.size()) +
                          ", states=" + std::to_string(states.size()));
    }
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    badgeQueue_.async([store = badgeStore_, tracked, states, weak] {
        // Merging into a set removes duplicates and sorts the pids.
        std::set<pid_t> pids(tracked.begin(), tracked.end());
        pids.insert(states.begin(), states.end());
        // Every pid is read and every one with a state is bumped, whether or not its badge
        // changed.
        for (pid_t pid : pids) (void)store->refreshBadge(pid);
        rt::mainQueue().async([weak, pids] {
            auto self = weak.lock();
            if (!self) return;
            for (pid_t pid : pids) {
                if (auto it = self->appStates_.find(pid); it != self->appStates_.end()) {
                    it->second->bumpBadgeVersion();
                    it->second->bumpWindowVersion();
                }
            }
        });
    });
}

void Vexilo::stopBadgePolling() { stopBadgePollingAsAsked(true); }

void Vexilo::stopBadgePollingAsAsked(bool byEmbedder) {
    // Only the embedder's stops advance the generation. The internal stops in startBadgePolling
    // and handleWake leave it alone, so they do not cancel a pending wake recovery.
    if (byEmbedder) ++badgeStopGeneration_;
    const bool hadTimer = badgePollTimer_ != nullptr;
    // Cancelling and clearing the cooldown means a stop during a wake recovery also drops the
    // canary's spawn if it has not run yet.
    if (wakeCooldownWork_) wakeCooldownWork_->cancel();
    setWakeCooldownWork(std::nullopt);
    if (badgePollTimer_) {
        cf::CFRunLoopTimerInvalidate(badgePollTimer_);
        registrar_.withMutation(badgePollTimerProperty, [&] { badgePollTimer_.reset(); });
    }
    if (hadTimer) Logger::debug("Badge polling stopped");
}

void Vexilo::startBadgePolling() {
    // Starting while already polling first removes the old timer, so ticks never double.
    stopBadgePollingAsAsked(false);
    Logger::debug("Badge polling started");
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    const double interval = seconds(kBadgePollInterval);
    // Fires first one interval from now and then every interval. The handler only hops to the main
    // queue, where the facade's fields live.
    auto timer = cf::CFRunLoopTimerCreateWithHandler(
        cf::CFAbsoluteTimeGetCurrent() + interval, interval, [weak](const cf::CFRunLoopTimerRef&) {
            rt::mainQueue().async([weak] {
                if (auto self = weak.lock()) self->pollBadges();
            });
        });
    cf::CFRunLoopAddTimer(cf::CFRunLoopGetMain(), timer, cf::kCFRunLoopDefaultMode);
    registrar_.withMutation(badgePollTimerProperty, [&] { badgePollTimer_ = std::move(timer); });
}

void Vexilo::pollBadges() {
    // At most one poll is outstanding. A tick that arrives while a Dock read is still on the badge
    // queue is skipped, so slow reads do not pile up.
    if (badgeRefreshInFlight_) {
        Logger::debug("Badge poll skipped, refresh in flight");
        return;
    }
    setBadgeRefreshInFlight(true);
    std::vector<pid_t> pids;
    for (const auto& app : trackedApplications_) pids.push_back(app->processIdentifier());
    // Builds the union of tracked and state pids without duplicates, with tracked pids first.
    for (pid_t pid : statePIDs()) {
        if (std::ranges::find(pids, pid) == pids.end()) pids.push_back(pid);
    }
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    badgeQueue_.async([store = badgeStore_, pids, weak] {
        const std::set<pid_t> changed = store->refreshBadges(pids);
        if (!changed.empty() && Logger::isEnabled()) {
            Logger::debug("Badge poll found changes", "pids=" + pidList(changed));
        }
        rt::mainQueue().async([weak, changed] {
            auto self = weak.lock();
            if (!self) return;
            // The flag is cleared even when nothing changed, which allows the next tick to poll.
            self->setBadgeRefreshInFlight(false);
            for (pid_t pid : changed) {
                if (auto it = self->appStates_.find(pid); it != self->appStates_.end()) {
                    it->second->bumpBadgeVersion();
                    it->second->bumpWindowVersion();
                }
            }
        });
    });
}

// The probes of the accessibility interface after a wake: after 1, 3, 7 and 15 seconds of
// waiting; then the badges are re-read and polling comes back, also when no probe passed.
Task<void> runWakeCanary(std::weak_ptr<Vexilo> weak, std::uint64_t stopGeneration) {
    // With a 1 s first delay and a 15 s budget, the waits double 1, 2, 4, 8, so probes run at 1,
    // 3, 7 and 15 s, and the loop ends once the total reaches the budget.
    rt::Duration delay = Vexilo::kWakeFirstProbeDelay;
    rt::Duration elapsed{0};
    (void)co_await rt::sleep(delay);
    for (;;) {
        const rt::Duration total = elapsed + delay;
        const bool answered = runAXCanary();
        if (answered) {
            char line[64];
            std::snprintf(line, sizeof line, "Badge polling: AX canary passed after %.1fs",
                          seconds(total));
            Logger::info(line);
            break;
        }
        if (total >= Vexilo::kWakeProbeBudget) break;
        elapsed = total;
        // min clips the last wait so the final probe lands exactly on the budget.
        delay = std::min(Vexilo::kWakeProbeBudget - total, delay * 2);
        (void)co_await rt::sleep(delay);
    }
    // The restart is queued on the main thread whether or not a probe passed.
    rt::mainQueue().async([weak, stopGeneration] {
        if (auto self = weak.lock()) self->restartBadgesAfterWake(stopGeneration);
    });
}

void Vexilo::handleWake() {
    // A wake while polling is off does nothing.
    if (!badgePollTimer_) return;
    stopBadgePollingAsAsked(false);
    badgeStore_->invalidateDockCache();
    // Taken after the wake's own stop: a stop by the embedding application from here on keeps
    // polling off when the recovery ends.
    const std::uint64_t generation = badgeStopGeneration_;
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    // The zero-delay item is stored so that a stop before it runs can cancel it. Once the canary
    // is spawned, only the generation check can keep polling off.
    setWakeCooldownWork(rt::mainQueue().asyncAfter(rt::Duration{0}, [weak, generation] {
        if (weak.expired()) return;
        (void)rt::spawn(rt::globalExecutor(), runWakeCanary(weak, generation));
    }));
}

void Vexilo::restartBadgesAfterWake(std::uint64_t stopGeneration) {
    std::vector<pid_t> pids;
    for (const auto& app : trackedApplications_) pids.push_back(app->processIdentifier());
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    badgeQueue_.async([store = badgeStore_, pids, weak, stopGeneration] {
        // Reads only tracked pids, after dropping the Dock cache again, and bumps no state.
        store->invalidateDockCache();
        (void)store->refreshBadges(pids);
        rt::mainQueue().async([weak, stopGeneration] {
            if (auto self = weak.lock()) self->finishPollRestart(stopGeneration);
        });
    });
}

void Vexilo::finishPollRestart(std::uint64_t stopGeneration) {
    // A mismatch means the embedder stopped polling after the wake, so polling stays off. For
    // example, a wake captures 4, a stop makes it 5, and here 4 ≠ 5.
    if (stopGeneration != badgeStopGeneration_) return;
    startBadgePolling();
}

}  // namespace vexilo
