// Bringing the window of a record to the front when the user clicks its card. The window
// library's focus is asked first; when it fails, or the record carries no library record, the
// window is brought forward here through the accessibility interface: a minimised window is
// restored, a window of the current Space is raised and raised again shortly after the
// activation, and a window on another Space is reached through an element made from a remote
// token and brought forward with the private front-process function. Nothing is reported back.
// Main thread; the delayed steps run on the main queue and nothing cancels them.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXUIElement.h"
#include "platform/runtime/Clock.h"

namespace vistrel {

// The second raise of a window of the current Space, after the activation.
inline constexpr platform::runtime::Duration kRaiseAgainDelay = std::chrono::milliseconds(80);
// The raise of a restored window, after it was un-minimised.
inline constexpr platform::runtime::Duration kRaiseRestoredDelay = std::chrono::milliseconds(100);

// Returns at once: the library's focus runs in a task on the main thread, and the fallback
// follows it when it fails, whatever the error; a record without a library record goes to the
// fallback at once.
void focusWindow(const WindowInfo& window, const platform::appkit::NSRunningApplicationRef& app);

// The fallback: restore a minimised window; bring a window on another Space forward through
// SkyLight (else raise it and activate the application); raise a window of the current Space,
// activate the application and raise it again after kRaiseAgainDelay.
void focusWindowManually(const WindowInfo& window,
                         const platform::appkit::NSRunningApplicationRef& app);

// Restores the first minimised window of the application's "AXWindows" whose title matches
// and raises it after kRaiseRestoredDelay; activates the application when none matches.
void unminimizeWindow(const WindowInfo& window,
                      const platform::appkit::NSRunningApplicationRef& app);

// Activates the application, then makes the element main and raises it.
void activateAndRaise(const platform::appkit::NSRunningApplicationRef& app,
                      const platform::ax::AXUIElementRef& element);

// Whether the element's "AXTitle" (empty when unreadable or not a string) and `title` are
// equal as Unicode text, or either is empty.
bool axTitleMatches(const platform::ax::AXUIElementRef& element, std::string_view title);

// Finds the window among the application's "AXWindows", makes it main, raises it and makes it
// the application's focused window; does nothing when it cannot be found.
void raiseViaAccessibility(const WindowInfo& window, pid_t pid);

// The element with the window's number; else the first whose frame is within 4 points in each
// of x, y, width and height and whose title is missing, empty or the window's; else null.
platform::ax::AXUIElementRef matchAXWindowForInfo(
    const std::vector<platform::ax::AXUIElementRef>& elements, const WindowInfo& window);

// Finds the window's element through remote tokens, makes it main, raises it and brings the
// process and the window to the front; answers whether the front-process call succeeded.
bool raiseViaSkyLight(const WindowInfo& window, pid_t pid);

}  // namespace vistrel
