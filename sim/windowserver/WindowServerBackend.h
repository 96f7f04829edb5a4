// The window-server backend of the simulated machine: the window list, the main connection,
// Spaces of windows, window levels and titles, the hardware capture and the public window image,
// from the kernel's windows and the window server's Spaces. Journals every call under the area
// "cg" (the window, when one is named; for the hardware capture the first window and
// "options=0x..." as the name).
//
// The connection is one fixed number; a call on another connection fails as on a dead one
// (no answer, kCGErrorInvalidConnection). A window list entry carries kCGWindowNumber,
// kCGWindowName (when the window server knows a title), kCGWindowBounds, kCGWindowOwnerPID,
// kCGWindowOwnerName, kCGWindowLayer, kCGWindowAlpha and kCGWindowIsOnscreen (a Boolean).
// Only kCGWindowListOptionOnScreenOnly changes which windows are listed (so
// kCGWindowListExcludeDesktopElements alone lists every window, on screen or not).
//
// The display-Space description lists, for each display in display order, its Spaces by id and
// its current Space (WindowServer::currentSpace; the key is left out when it has none). The windows
// of Spaces come in the one front-to-back order of the kernel, across every Space asked for,
// minimised and hidden windows included, whatever the options; an owner other than 0 lists
// nothing (other connections are not simulated); the tag masks are left as they were. An
// override of either call for window kCGNullWindowID answers instead (any value, for answers of
// the wrong shape), and an error fails it (null). The hardware capture draws each
// window it can find (closed windows and failing ones give no image) and answers null when it
// has no image at all; it costs its latency after the kernel's lock is released. It does not
// simulate the screen-recording grant: it answers without it. The public window image draws the
// one window it names, and none without the grant.
// The application's own windows (OwnWindows.h) are listed too; the whole list is ordered by
// level, front to back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cg/WindowServerBackend.h"
#include "sim/Kernel.h"
#include "sim/Records.h"
#include "sim/windowserver/WindowServer.h"

namespace sim {

class Capture;
class Kernel;
class WindowServer;
struct OwnWindow;

class WindowServerBackend final : public platform::cg::WindowServerBackend {
  public:
    WindowServerBackend(Kernel& kernel, WindowServer& windowServer, Capture& capture)
        : kernel_(kernel), windowServer_(windowServer), capture_(capture) {}

    platform::cf::ArrayRef copyWindowInfo(platform::cg::CGWindowListOption option,
                                          platform::cg::CGWindowID relativeToWindow) override;
    platform::cg::CGSConnectionID mainConnectionID() override;
    platform::cf::ArrayRef copySpacesForWindows(platform::cg::CGSConnectionID connection,
                                                platform::cg::CGSSpaceMask mask,
                                                const platform::cf::ArrayRef& windows) override;
    platform::cg::CGError getWindowLevel(platform::cg::CGSConnectionID connection,
                                         platform::cg::CGWindowID window,
                                         platform::cg::CGWindowLevel& level) override;
    platform::cg::CGError copyWindowProperty(platform::cg::CGSConnectionID connection,
                                             platform::cg::CGWindowID window, std::string_view key,
                                             platform::cf::TypeRef& value) override;
    platform::cf::ArrayRef hwCaptureWindowList(platform::cg::CGSConnectionID connection,
                                               std::span<const platform::cg::CGWindowID> windows,
                                               std::uint32_t options) override;
    // The window alone, at its size in points (tile-sized when off stage), whatever the bounds
    // and image options; none without the Screen Recording grant or without
    // kCGWindowListOptionIncludingWindow in the list option; journalled as
    // "CGWindowListCreateImage".
    platform::cf::CGImageRef createWindowImage(
        platform::cg::CGRect screenBounds, platform::cg::CGWindowListOption listOption,
        platform::cg::CGWindowID windowID, platform::cg::CGWindowImageOption imageOption) override;
    // WindowServerSpaces.cpp.
    platform::cf::TypeRef copyManagedDisplaySpaces(
        platform::cg::CGSConnectionID connection) override;
    platform::cf::TypeRef copyWindowsWithOptionsAndTags(platform::cg::CGSConnectionID connection,
                                                        std::uint32_t owner,
                                                        const platform::cf::ArrayRef& spaces,
                                                        std::uint32_t options,
                                                        std::uint64_t& setTags,
                                                        std::uint64_t& clearTags) override;

  private:
    // One window's window-list entry, and what it was made from: the window's revision and
    // whether it showed, read at the kernel's applications revision and the window server's
    // Spaces revision (Kernel.h, WindowServer.h). A window that has not changed keeps its entry
    // (an immutable dictionary) from one list to the next, so a list costs a look at two stamps
    // per unchanged window rather than a new dictionary; whether it shows is read again only
    // once an application or a Space has changed.
    struct ListedWindow {
        std::uint64_t revision = 0;
        std::uint64_t applications = 0;
        std::uint64_t spaces = 0;
        bool onScreen = false;
        platform::cf::TypeRef entry;
        std::uint64_t pass = 0;  // the last list that read it
    };
    // The entry of one window of the kernel's stack, made again only when it may have changed.
    // Called with the kernel's lock held.
    const ListedWindow& listedWindow(const WindowState& window);
    // One place of the stack in the window list: an own window (its entry is made at each list,
    // since its alpha may be animating), or a window of the table with its entry.
    struct ListSlot {
        platform::cg::CGWindowID id = 0;
        bool own = false;
        bool onScreen = false;
        platform::cf::TypeRef entry;
    };
    // The stack's places, kept while the stack holds. Called with the kernel's lock held.
    const std::vector<ListSlot>& listSlotsLocked();
    // The window-list entry of one of the application's own windows. Called with the kernel's
    // lock held.
    platform::cf::TypeRef ownEntry(const OwnWindow& window) const;
    // A call about one window: a foreign connection fails, then an override answers (an error,
    // or a value handed to `fromOverride`), then the window (`fromWindow`); no window is
    // kCGErrorIllegalArgument. Journals the call.
    template <class FromOverride, class FromWindow>
    platform::cg::CGError answerForWindow(const char* call,
                                          platform::cg::CGSConnectionID connection,
                                          platform::cg::CGWindowID window, std::string name,
                                          FromOverride fromOverride, FromWindow fromWindow);

    // The answer of a Spaces query that found `spaces`, made once per set of Spaces. Called with
    // the kernel's lock held.
    platform::cf::ArrayRef spacesAnswer(const std::vector<SpaceID>& spaces);
    static constexpr std::size_t kKeptSpacesAnswers = 64;

    // The number object of a window for the lists of window numbers, made once per window.
    // Called with the kernel's lock held.
    const platform::cf::TypeRef& windowNumber(platform::cg::CGWindowID id);

    Kernel& kernel_;
    WindowServer& windowServer_;
    Capture& capture_;
    std::unordered_map<platform::cg::CGWindowID, ListedWindow> listed_;  // under the kernel's lock
    std::unordered_map<platform::cg::CGWindowID, platform::cf::TypeRef>
        windowNumbers_;  // under the kernel's lock
    std::uint64_t listPass_ = 0;
    // The rest is under the kernel's lock too.
    std::map<std::vector<SpaceID>, platform::cf::ArrayRef> spacesAnswers_;
    std::vector<SpaceID> foundSpaces_;  // a Spaces query's, kept for its capacity
    KeptAnswer<std::vector<ListSlot>> listSlots_;
    // The last windows of Spaces, for the Spaces they were asked.
    KeptAnswer<platform::cf::TypeRef, std::vector<SpaceID>> spaceWindows_;
};

}  // namespace sim
