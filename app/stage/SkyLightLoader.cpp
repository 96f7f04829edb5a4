/*
 * Opens SkyLight by path and looks up the two entry points by name into optional function
 * pointers; the shared loader does this once, on first access. setFrontProcess goes from a process
 * id to its serial number, and calls the looked-up function only when both steps succeed.
 */
#include "app/stage/SkyLightLoader.h"

#include <string>

#include "platform/processmanager/ProcessManager.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/skylight/DynamicLoader.h"

namespace vistrel {

namespace pm = platform::processmanager;
namespace sl = platform::skylight;

namespace {

// Function addresses travel as object pointers through dlsym (POSIX guarantees the round trip).
template <class F>
std::optional<F> lookUp(void* handle, std::string_view name) {
    void* address = sl::dlsym(handle, std::string(name).c_str());
    if (!address) return std::nullopt;
    return reinterpret_cast<F>(address);
}

}  // namespace

const SkyLightLoader& SkyLightLoader::shared() {
    static constinit const platform::runtime::ContextSlot<SkyLightLoader> slot{
        [] { return std::shared_ptr<SkyLightLoader>(new SkyLightLoader); }};
    return slot.get();
}

// Delegates to the private constructor so that both const optional members are set in the
// initialiser list, from a single load.
SkyLightLoader::SkyLightLoader() : SkyLightLoader(load()) {}

SkyLightLoader::SkyLightLoader(Found found)
    : slpsSetFrontProcess(found.setFrontProcess),
      axCreateWithRemoteToken(found.createWithRemoteToken) {}

SkyLightLoader::Found SkyLightLoader::load() {
    // The handle stays open for the life of the process.
    void* handle = sl::dlopen(std::string(sl::kSkyLightPath).c_str(), RTLD_NOW);
    // A missing framework leaves both functions absent. Otherwise each name is looked up on its
    // own, so one can be present without the other.
    if (!handle) return {};
    return {
        .setFrontProcess = lookUp<SetFrontProcessFn>(handle, "_SLPSSetFrontProcessWithOptions"),
        .createWithRemoteToken =
            lookUp<CreateWithRemoteTokenFn>(handle, sl::kAXCreateWithRemoteTokenName),
    };
}

std::optional<std::int32_t> setFrontProcess(const SkyLightLoader& loader, pid_t pid,
                                            platform::cg::CGWindowID window) {
    pm::ProcessSerialNumber psn{};
    if (pm::GetProcessForPID(pid, &psn) != pm::noErr) return std::nullopt;
    // Either failure answers nothing rather than a status, so a caller can tell a call that was
    // never made from one that failed.
    if (!loader.slpsSetFrontProcess) return std::nullopt;
    return (*loader.slpsSetFrontProcess)(&psn, window, kFrontProcessMode);
}

}  // namespace vistrel
