#include "sim/workspace/ProcessManager.h"

#include <limits>

#include "sim/Kernel.h"

namespace sim {

namespace pm = platform::processmanager;

namespace {

// Serial numbers start above the process ids, so that a test passing a pid where a serial
// number belongs names no process.
constexpr std::uint32_t kFirstSerialNumber = 0x10000;

}  // namespace

pm::ProcessSerialNumber ProcessManager::serialNumberFor(pid_t pid) {
    return {0, kFirstSerialNumber + static_cast<std::uint32_t>(pid)};
}

std::optional<pid_t> ProcessManager::pidFor(pm::ProcessSerialNumber psn) {
    constexpr auto kLastPid = static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max());
    if (psn.highLongOfPSN != 0 || psn.lowLongOfPSN <= kFirstSerialNumber) return std::nullopt;
    const std::uint32_t pid = psn.lowLongOfPSN - kFirstSerialNumber;
    if (pid > kLastPid) return std::nullopt;
    return static_cast<pid_t>(pid);
}

pm::OSStatus ProcessManager::getProcessForPID(pid_t pid, pm::ProcessSerialNumber& psn) {
    auto lock = kernel_.lock();
    const pm::OSStatus status = kernel_.processLocked(pid) ? pm::noErr : pm::procNotFound;
    if (status == pm::noErr) psn = serialNumberFor(pid);
    kernel_.record({"processmanager", "GetProcessForPID", pid, "", std::nullopt, "", status});
    return status;
}

}  // namespace sim
