// The application's own handle on the private framework SkyLight, apart from the window
// library's and sharing nothing with it: the framework is opened once by path and two functions
// are looked up in it by name, the front-process function and the one that makes an
// accessibility element from a remote token. What is missing stays missing for the life of the
// process; nothing is retried or logged.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "platform/cg/CGWindow.h"
#include "platform/skylight/SkyLight.h"

namespace vistrel {

class SkyLightLoader {
  public:
    using SetFrontProcessFn = platform::skylight::SLPSSetFrontProcessWithOptionsFn;
    using CreateWithRemoteTokenFn = platform::skylight::AXUIElementCreateWithRemoteTokenFn;

    // The process's loader, made by the first access (also when first accesses race) and never
    // destroyed.
    static const SkyLightLoader& shared();

    // Opens the framework and looks both names up now. Tests make their own.
    SkyLightLoader();

    // "_SLPSSetFrontProcessWithOptions": brings a process (and a window of it) to the front;
    // status 0 is success. Absent when the framework or the name is missing.
    const std::optional<SetFrontProcessFn> slpsSetFrontProcess;
    // "_AXUIElementCreateWithRemoteToken": the element a 20-byte remote token names, owned by
    // the caller, or null. Absent when the framework or the name is missing.
    const std::optional<CreateWithRemoteTokenFn> axCreateWithRemoteToken;

  private:
    struct Found {
        std::optional<SetFrontProcessFn> setFrontProcess;
        std::optional<CreateWithRemoteTokenFn> createWithRemoteToken;
    };
    static Found load();
    explicit SkyLightLoader(Found found);
};

// The mode the application passes to the front-process function: bring the named window
// forward with its process.
inline constexpr std::uint32_t kFrontProcessMode = 0x200;

// Brings process `pid` to the front with window `window` (0: no particular window): a process
// serial number set to zero is filled by GetProcessForPID, and only when that answered 0 and the
// function is present is it called, with the number's address, `window` and kFrontProcessMode.
// Answers the function's status, or nothing when it was not called.
std::optional<std::int32_t> setFrontProcess(const SkyLightLoader& loader, pid_t pid,
                                            platform::cg::CGWindowID window);

}  // namespace vistrel
