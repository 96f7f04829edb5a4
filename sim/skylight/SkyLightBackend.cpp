/*
 * Answers the platform SkyLight backend's calls from the simulated machine's state. Loading and
 * symbol lookup consult the SkyLight area's knobs under the kernel's lock. The two process calls
 * map a serial number to a running pid and touch only the kernel. The Space calls check the
 * connection, drive the window server without holding the lock, and lock only to journal. Every
 * call writes one journal entry whose result is 0 on success and nonzero otherwise.
 */
#include "sim/skylight/SkyLightBackend.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/cf/Number.h"
#include "sim/Kernel.h"
#include "sim/skylight/SkyLight.h"
#include "sim/windowserver/WindowServer.h"
#include "sim/workspace/ProcessManager.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace sl = platform::skylight;
namespace pm = platform::processmanager;

namespace {

// Formats a serial number for the journal; high 0 and low 5 give "psn=0:5".
std::string describe(sl::ProcessSerialNumber psn) {
    return "psn=" + std::to_string(psn.highLongOfPSN) + ":" + std::to_string(psn.lowLongOfPSN);
}

// Entries that are not CF numbers are skipped, so an array holding a string and the number 5
// yields just {5}.
std::vector<std::uint64_t> numbersOf(const cf::ArrayRef& list) {
    std::vector<std::uint64_t> out;
    for (const auto& v : list->values()) {
        if (auto n = cf::cast<cf::Number>(v)) out.push_back(n->uint64Value());
    }
    return out;
}

}  // namespace

void SkyLightBackend::journal(const char* call, std::string name, int result) {
    kernel_.record({"skylight", call, 0, "", std::nullopt, std::move(name), result});
}

bool SkyLightBackend::isLoadable(std::string_view path) {
    auto lock = kernel_.lock();
    const bool loadable = skyLight_.availableLocked() && path == sl::kSkyLightPath;
    journal("dlopen", std::string(path), loadable ? 0 : 1);
    return loadable;
}

bool SkyLightBackend::hasSymbol(std::string_view path, std::string_view symbol) {
    auto lock = kernel_.lock();
    // A symbol is exported when it is one of the framework's function names or the remote-token
    // element call. It is known only if it is also asked of the framework's exact path and is not
    // marked missing.
    const bool exported =
        std::ranges::find(sl::kSkyLightFunctionNames, symbol) != sl::kSkyLightFunctionNames.end() ||
        symbol == sl::kAXCreateWithRemoteTokenName;
    const bool known = path == sl::kSkyLightPath && exported && skyLight_.hasFunctionLocked(symbol);
    journal("dlsym", std::string(symbol), known ? 0 : 1);
    return known;
}

std::optional<pid_t> SkyLightBackend::runningProcess(sl::ProcessSerialNumber psn) const {
    // Both checks are needed: a number may map to no pid, and a mapped pid may belong to a process
    // that is no longer running.
    auto pid = ProcessManager::pidFor(psn);
    if (!pid || !kernel_.processLocked(*pid)) return std::nullopt;
    return pid;
}

std::int32_t SkyLightBackend::setFrontProcessWithOptions(sl::ProcessSerialNumber psn,
                                                         CGWindowID window, std::uint32_t mode) {
    auto lock = kernel_.lock();
    const auto pid = runningProcess(psn);
    // The process comes to the front; the window is named but not raised (that is "AXRaise").
    if (pid) kernel_.setFrontmostLocked(*pid);
    // A number that reaches no running process leaves the front process unchanged and journals pid
    // 0.
    const std::int32_t status = pid ? cg::kCGErrorSuccess : pm::procNotFound;
    kernel_.record(
        {"skylight", "_SLPSSetFrontProcessWithOptions", pid.value_or(0), "", window,
         describe(psn) + ", window=" + std::to_string(window) + ", mode=" + std::to_string(mode),
         status});
    return status;
}

std::int32_t SkyLightBackend::postEventRecordTo(sl::ProcessSerialNumber psn,
                                                std::span<const std::uint8_t> record) {
    auto lock = kernel_.lock();
    const auto pid = runningProcess(psn);
    const std::int32_t status = pid ? cg::kCGErrorSuccess : pm::procNotFound;
    kernel_.record({"skylight", "SLPSPostEventRecordTo", pid.value_or(0), "", std::nullopt,
                    describe(psn), status,
                    std::vector<std::uint8_t>(record.begin(), record.end())});
    return status;
}

sl::CGSSpaceID SkyLightBackend::spaceCreate(cg::CGSConnectionID connection, std::int32_t flag,
                                            const cf::TypeRef&) {
    std::optional<std::uint64_t> scripted;
    {
        auto lock = kernel_.lock();
        scripted = skyLight_.takeScriptedSpaceCreateLocked();
    }
    // Space stays 0, meaning failure, when the connection is not the simulated one or the next
    // scripted answer is 0. An empty script (value_or(1)) lets the window server choose the id.
    // The answer is taken even when the connection is wrong. With the script {0, 42}, the first
    // call makes nothing and journals result 1, and the second asks for Space 42, which still
    // yields 0 if that id is taken.
    SpaceID space = 0;
    if (connection == kSimConnectionID && scripted.value_or(1) != 0) {
        SpaceDescription description;
        if (scripted) description.id = static_cast<SpaceID>(*scripted);
        space = windowServer_.addSpace(description);
    }
    auto lock = kernel_.lock();
    journal("SLSSpaceCreate", "flag=" + std::to_string(flag) + ", space=" + std::to_string(space),
            space ? 0 : 1);
    return static_cast<sl::CGSSpaceID>(space);
}

std::int32_t SkyLightBackend::spaceSetAbsoluteLevel(cg::CGSConnectionID connection,
                                                    sl::CGSSpaceID space, std::int32_t level) {
    const bool ok = connection == kSimConnectionID;
    // Only the simulated connection changes the level; a wrong one is still journaled, with its
    // error as the result.
    if (ok) windowServer_.setSpaceLevel(static_cast<SpaceID>(space), level);
    auto lock = kernel_.lock();
    journal("SLSSpaceSetAbsoluteLevel",
            "space=" + std::to_string(space) + ", level=" + std::to_string(level),
            ok ? 0 : cg::kCGErrorInvalidConnection);
    return ok ? cg::kCGErrorSuccess : cg::kCGErrorInvalidConnection;
}

std::int32_t SkyLightBackend::showSpaces(cg::CGSConnectionID connection,
                                         const cf::ArrayRef& spaces) {
    const bool ok = connection == kSimConnectionID;
    std::string shown;
    // The loop runs for any connection, so the journal lists the requested Spaces either way; the
    // numbers 3 and 5 are journaled as "spaces=3,5".
    for (std::uint64_t space : numbersOf(spaces)) {
        if (ok) windowServer_.setSpaceOnScreen(static_cast<SpaceID>(space), true);
        shown += (shown.empty() ? "" : ",") + std::to_string(space);
    }
    auto lock = kernel_.lock();
    journal("SLSShowSpaces", "spaces=" + shown, ok ? 0 : cg::kCGErrorInvalidConnection);
    return ok ? cg::kCGErrorSuccess : cg::kCGErrorInvalidConnection;
}

std::int32_t SkyLightBackend::spaceAddWindowsAndRemoveFromSpaces(cg::CGSConnectionID connection,
                                                                 sl::CGSSpaceID space,
                                                                 const cf::ArrayRef& windows,
                                                                 std::int32_t mask) {
    const bool ok = connection == kSimConnectionID;
    std::string moved;
    for (std::uint64_t window : numbersOf(windows)) {
        // Each window's Spaces are replaced by the one target Space; the mask is only journaled.
        if (ok)
            windowServer_.setWindowSpaces(static_cast<CGWindowID>(window),
                                          {static_cast<SpaceID>(space)});
        moved += (moved.empty() ? "" : ",") + std::to_string(window);
    }
    auto lock = kernel_.lock();
    journal(
        "SLSSpaceAddWindowsAndRemoveFromSpaces",
        "space=" + std::to_string(space) + ", windows=" + moved + ", mask=" + std::to_string(mask),
        ok ? 0 : cg::kCGErrorInvalidConnection);
    return ok ? cg::kCGErrorSuccess : cg::kCGErrorInvalidConnection;
}

}  // namespace sim
