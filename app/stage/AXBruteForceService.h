// Reaches the window elements of a process by making elements from remote tokens, element id by
// element id, instead of asking its application element for its windows: that list leaves out
// the windows on another Space, which the focus fallback must still bring forward. Synchronous
// accessibility calls, bounded by the process-wide messaging time-out; the application calls
// these on the main thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/stage/SkyLightLoader.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGWindow.h"

namespace vistrel {

struct AXBruteForceService {
    AXBruteForceService() = delete;

    // Element ids 0 up to this, exclusive, are tried.
    static constexpr std::uint64_t kElementIDCount = 1000;
    // A walk stops after this many cannot-complete answers in a row: each one cost the
    // messaging time-out, and an application that does not answer would otherwise hold the main
    // thread for the whole range (1000 calls of up to 2 s each).
    static constexpr int kMaxCannotCompleteInARow = 5;

    // The 20-byte remote token of element `elementID` of process `pid`, little-endian: the pid,
    // four zero bytes, the constant 0x636F636F, the element id.
    static std::array<std::uint8_t, 20> remoteToken(pid_t pid, std::uint64_t elementID);

    // The elements whose "AXRole" reads as "AXWindow", in element-id order; empty without the
    // remote-token function.
    static std::vector<platform::ax::AXUIElementRef> elementsForProcess(
        pid_t pid, const SkyLightLoader& loader = SkyLightLoader::shared());

    // The first such element, in element-id order, whose window number is `window`; null when
    // none is. The walk ends at that element, which is the one the whole list would give.
    static platform::ax::AXUIElementRef elementForWindow(
        platform::cg::CGWindowID window, pid_t pid,
        const SkyLightLoader& loader = SkyLightLoader::shared());
};

}  // namespace vistrel
