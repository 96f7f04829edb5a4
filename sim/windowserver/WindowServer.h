// The window-server area of the simulated machine: Spaces and the current Space of each display,
// the window server's own view of the kernel's windows (its title, Spaces, ghosts), its faults,
// and the application's own windows (OwnWindows.h). A window is on screen while it is not
// minimised, not a ghost, its application is not hidden and one of its Spaces shows. "AXWindows"
// leaves out a window that is not minimised and whose Spaces all hide, and a window marked so;
// remote tokens reach every window. The window server's backend (WindowServerBackend.h) and the
// connection for the application's own windows (OwnWindows.h) are this area's; the private
// framework's backend (skylight/SkyLightBackend.h) changes Spaces through its verbs.
//
// Not simulated: Space kinds (every Space is a plain desktop; a Space mask selects them all),
// full-screen windows having Spaces of their own, and window-list options relative to a window
// (answered as without them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cf/Object.h"
#include "platform/cg/CGError.h"
#include "platform/cg/WindowServerBackend.h"
#include "sim/Kernel.h"
#include "sim/WindowServerTypes.h"

namespace sim {

class Capture;
class Installation;
class OwnWindows;

// The number CGSMainConnectionID answers in the simulated machine.
inline constexpr platform::cg::CGSConnectionID kSimConnectionID = 0x2A03;

class WindowServer {
  public:
    using Override = std::variant<platform::cf::TypeRef, platform::cg::CGError>;
    using OverrideKey = std::pair<std::string, CGWindowID>;

    // The backend's captures read the capture area.
    WindowServer(Kernel& kernel, Capture& capture) : kernel_(kernel), capture_(capture) {}
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    SpaceID addSpace(const SpaceDescription& request);  // 0 when the requested id is taken
    void setSpaceOnScreen(SpaceID space, bool onScreen);
    // Each display has a current Space: the one set here, else the lowest-numbered Space of that
    // display on screen, else none. Setting one shows it and hides the display's other Spaces of
    // level 0, as switching desktops does.
    void setCurrentSpace(SpaceID space);
    std::optional<SpaceID> currentSpace(std::uint32_t display) const;
    void setSpaceLevel(SpaceID space, std::int32_t level);
    std::vector<SpaceState> spaces() const;  // by id
    void setWindowSpaces(CGWindowID id, std::vector<SpaceID> spaces);
    void setServerTitle(CGWindowID id, std::optional<std::string> title);
    void setGhost(CGWindowID id, bool ghost);
    bool isOnScreen(CGWindowID id) const;
    // Every window of the table (other applications' windows), front to back in the one stack.
    std::vector<CGWindowID> windowOrder() const;
    // One window of the one stack: of the table, or one of the application's own.
    struct Stacked {
        CGWindowID number = 0;
        std::int32_t level = 0;
        bool own = false;
    };
    // Every window, the application's own with the others, front to back (Kernel.h).
    std::vector<Stacked> stack() const;
    // Faults. Without the list, CGWindowListCopyWindowInfo answers null. Raw entries (of any
    // type, malformed on purpose) follow the real ones in every list.
    void setWindowListAvailable(bool available);
    void addRawWindowListEntry(platform::cf::TypeRef entry);
    // One window's answer to "CGSCopySpacesForWindows" (the whole answer), "CGSGetWindowLevel"
    // (a number: the level written) or "CGSCopyWindowProperty" (the property's value); an error
    // fails the call (no answer for the Spaces).
    void overrideWindowServerCall(std::string_view call, CGWindowID id,
                                  platform::cf::TypeRef value);
    void failWindowServerCall(std::string_view call, CGWindowID id, platform::cg::CGError error);
    void clearWindowServerOverride(std::string_view call, CGWindowID id);

    // The application's own windows (null until the World is installed; those of the last
    // installation stay readable, the picture of the last desktop, until the next install).
    std::shared_ptr<OwnWindows> ownWindows() const { return ownWindows_; }
    // The person drags own window `number` by `delta` (global points, y down); answers whether
    // it moved (a window that is not movable stays). Main thread.
    bool dragOwnWindow(CGWindowID number, CGPoint delta);

    // Puts the window server's backend and the connection for the application's own windows in
    // (the own windows of the last installation go).
    void installInto(Installation& installation);

    // For the backends and the kernel; the kernel's lock is held.
    bool onScreenLocked(const WindowState& window) const;
    bool listedInAXWindowsLocked(const WindowState& window) const;
    std::optional<SpaceID> currentSpaceLocked(std::uint32_t display) const;
    const std::map<SpaceID, SpaceState>& spacesLocked() const { return spaces_; }
    // New whenever a Space is added or changes, so that what is made from whether windows show
    // (with the kernel's revisions) can be kept until then.
    std::uint64_t spacesRevisionLocked() const { return spacesRevision_; }
    std::map<OverrideKey, Override>& overridesLocked() { return overrides_; }
    bool windowListAvailableLocked() const { return windowListAvailable_; }
    const std::vector<platform::cf::TypeRef>& rawWindowListEntriesLocked() const {
        return rawWindowListEntries_;
    }

  private:
    Kernel& kernel_;
    Capture& capture_;
    // Guarded by the kernel's lock.
    std::map<SpaceID, SpaceState> spaces_{{kDesktopSpace, {kDesktopSpace, true, 0}}};
    SpaceID nextSpaceID_ = kDesktopSpace + 1;
    std::uint64_t spacesRevision_ = 0;
    std::map<std::uint32_t, SpaceID> currentSpaces_;  // by display; see setCurrentSpace
    bool windowListAvailable_ = true;
    std::vector<platform::cf::TypeRef> rawWindowListEntries_;
    std::map<OverrideKey, Override> overrides_;
    // Not guarded: set and read only by the thread that installs and uninstalls.
    std::shared_ptr<OwnWindows> ownWindows_;
};

}  // namespace sim
