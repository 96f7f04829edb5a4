/*
 * Answers the workspace queries from the World's processes under the World's lock. Each query is
 * journalled under "appkit" before it answers.
 */
#include "sim/SimWorkspace.h"

#include "sim/World.h"

namespace sim {

namespace {

platform::appkit::ProcessRecord recordOf(const ProcessState& p) {
    // A record copies the pid, bundle ID, name, activation policy and hidden flag.
    return {p.pid, p.bundleID, p.name, p.policy, p.hidden};
}

JournalEntry entry(const char* call, pid_t pid) {
    return {"appkit", call, pid, "", std::nullopt, "", 0};
}

}  // namespace

std::vector<platform::appkit::ProcessRecord> SimWorkspace::runningApplications() {
    std::lock_guard lock(world_.mutex_);
    world_.record(entry("runningApplications", 0));
    std::vector<platform::appkit::ProcessRecord> out;
    // The list follows launch order; std::map::at throws if a pid in launchOrder_ has no process.
    for (pid_t pid : world_.launchOrder_) out.push_back(recordOf(world_.processes_.at(pid).state));
    return out;
}

std::optional<platform::appkit::ProcessRecord> SimWorkspace::application(pid_t pid) {
    std::lock_guard lock(world_.mutex_);
    // A look-up is journalled even when the pid is unknown.
    world_.record(entry("NSRunningApplication", pid));
    const World::Process* p = world_.findProcess(pid);
    if (!p) return std::nullopt;
    return recordOf(p->state);
}

std::optional<pid_t> SimWorkspace::frontmostApplication() {
    std::lock_guard lock(world_.mutex_);
    // The journal shows 0 when no application is frontmost.
    world_.record(entry("frontmostApplication", world_.frontmost_.value_or(0)));
    return world_.frontmost_;
}

}  // namespace sim
