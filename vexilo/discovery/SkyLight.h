// The library's handle on the private framework SkyLight, opened by path at run time: a table
// of the six functions it uses (focusing a window, the overlay Space), filled by the first load
// that finds the framework. A missing framework leaves every slot empty and is tried again at
// the next load; a missing function empties only its own slot, so only the step that needs it
// is skipped.
#pragma once

#include <atomic>
#include <span>

#include "platform/runtime/Once.h"
#include "platform/skylight/SkyLight.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

namespace skylight = platform::skylight;

// What one load found: the framework handle and the six functions, each null when missing.
struct SkyLightTable {
    void* handle = nullptr;
    skylight::SLPSSetFrontProcessWithOptionsFn setFrontProcessWithOptions = nullptr;
    skylight::SLPSPostEventRecordToFn postEventRecordTo = nullptr;
    skylight::SLSSpaceCreateFn spaceCreate = nullptr;
    skylight::SLSSpaceSetAbsoluteLevelFn spaceSetAbsoluteLevel = nullptr;
    skylight::SLSShowSpacesFn showSpaces = nullptr;
    skylight::SLSSpaceAddWindowsAndRemoveFromSpacesFn spaceAddWindowsAndRemoveFromSpaces = nullptr;
};

// The loader and its table. The process has one (`shared`); tests make their own. Loading is
// safe from several threads at once: one opens the framework while the others wait for it.
class PrivateFrameworkBridge {
  public:
    static PrivateFrameworkBridge& shared();

    // Fills the table when the framework has not been opened yet; a failed open leaves it
    // empty, for the next call to try again.
    void load();
    // The slots as they stand; read them right after load().
    SkyLightTable table() const;

    void showSpaces(CGSConnectionID connection, std::span<const SpaceID> spaces);
    void addWindowsToSpace(CGSConnectionID connection, SpaceID space,
                           std::span<const CGWindowID> windows);

  private:
    bool open();

    platform::runtime::Once once_;
    // Written only inside once_; atomic so that a reader never races the one load that fills
    // them while it gave up on its own failed attempt.
    std::atomic<void*> handle_{nullptr};
    std::atomic<skylight::SLPSSetFrontProcessWithOptionsFn> setFrontProcessWithOptions_{nullptr};
    std::atomic<skylight::SLPSPostEventRecordToFn> postEventRecordTo_{nullptr};
    std::atomic<skylight::SLSSpaceCreateFn> spaceCreate_{nullptr};
    std::atomic<skylight::SLSSpaceSetAbsoluteLevelFn> spaceSetAbsoluteLevel_{nullptr};
    std::atomic<skylight::SLSShowSpacesFn> showSpaces_{nullptr};
    std::atomic<skylight::SLSSpaceAddWindowsAndRemoveFromSpacesFn>
        spaceAddWindowsAndRemoveFromSpaces_{nullptr};
};

// The process's loader: loadSkyLight() before each use, then its table's slot.
void loadSkyLight();
SkyLightTable skyLightTable();
// Shows the Spaces, when "SLSShowSpaces" is there.
void showSpaces(CGSConnectionID connection, std::span<const SpaceID> spaces);
// Moves the windows into the Space, when "SLSSpaceAddWindowsAndRemoveFromSpaces" is there.
void addWindowsToSpace(CGSConnectionID connection, SpaceID space,
                       std::span<const CGWindowID> windows);

}  // namespace vexilo
