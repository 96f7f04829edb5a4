// The window server behind the entry points of CGWindowList.h and CGSWindowServer.h. A host (a
// test fixture, the demo) installs one for the process; the simulated machine provides it. The
// entry points check their arguments, so a backend only answers for windows and Spaces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/cf/Array.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindowImage.h"
#include "platform/cg/CGWindowList.h"

namespace platform::cg {

class WindowServerBackend {
  public:
    virtual ~WindowServerBackend() = default;

    virtual cf::ArrayRef copyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) = 0;
    virtual CGSConnectionID mainConnectionID() = 0;
    virtual cf::ArrayRef copySpacesForWindows(CGSConnectionID connection, CGSSpaceMask mask,
                                              const cf::ArrayRef& windows) = 0;
    virtual CGError getWindowLevel(CGSConnectionID connection, CGWindowID window,
                                   CGWindowLevel& level) = 0;
    virtual CGError copyWindowProperty(CGSConnectionID connection, CGWindowID window,
                                       std::string_view key, cf::TypeRef& value) = 0;
    virtual cf::ArrayRef hwCaptureWindowList(CGSConnectionID connection,
                                             std::span<const CGWindowID> windows,
                                             std::uint32_t options) = 0;
    // The Space calls answer as a window server that does not answer unless a backend models
    // displays' Spaces.
    virtual cf::TypeRef copyManagedDisplaySpaces(CGSConnectionID connection);
    virtual cf::TypeRef copyWindowsWithOptionsAndTags(CGSConnectionID connection,
                                                      std::uint32_t owner,
                                                      const cf::ArrayRef& spaces,
                                                      std::uint32_t options,
                                                      std::uint64_t& setTags,
                                                      std::uint64_t& clearTags);
    // The public window capture answers no image unless a backend draws windows.
    virtual cf::CGImageRef createWindowImage(CGRect screenBounds, CGWindowListOption listOption,
                                             CGWindowID windowID,
                                             CGWindowImageOption imageOption);
};

// Installs the process's window-server backend; nullptr uninstalls it.
void installWindowServerBackend(std::shared_ptr<WindowServerBackend> backend);
// The installed backend, or null; callers hold the reference for the call's length.
std::shared_ptr<WindowServerBackend> installedWindowServerBackend();

}  // namespace platform::cg
