// The window server's undocumented connection calls: the process's main connection, the Spaces
// of each display and of windows, the windows of Spaces in the window server's order, a
// window's level and properties, and the hardware window capture that reads a window's contents
// whether or not it is on screen. The calls forward to the installed
// window-server backend; with none installed they answer as on a dead connection (no list, no
// value, kCGErrorInvalidConnection).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cf/Array.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGError.h"
#include "platform/cg/CGWindow.h"
#include "platform/cg/CGWindowLevel.h"

namespace platform::cg {

using CGSConnectionID = std::uint32_t;
// Selects kinds of Spaces (user desktops, full-screen Spaces, system Spaces) bit by bit.
using CGSSpaceMask = std::uint64_t;
inline constexpr CGSSpaceMask kCGSAllSpacesMask = ~CGSSpaceMask{0};

// The property key of a window's own title, as the window server keeps it.
inline constexpr std::string_view kCGSWindowTitle = "kCGSWindowTitle";

// The process's connection to the window server; 0 when there is none.
CGSConnectionID CGSMainConnectionID();

// The Space ids (numbers) of the windows in `windows` (a list of window numbers), of the
// kinds that `mask` selects; null when the window server does not answer.
cf::ArrayRef CGSCopySpacesForWindows(CGSConnectionID connection, CGSSpaceMask mask,
                                     const cf::ArrayRef& windows);

// Keys of the description CGSCopyManagedDisplaySpaces answers: one dictionary per display with
// its Spaces (a list of dictionaries) and its current Space (a dictionary), each Space
// dictionary naming its id.
inline constexpr std::string_view kCGSDisplayIdentifierKey = "Display Identifier";
inline constexpr std::string_view kCGSSpacesKey = "Spaces";
inline constexpr std::string_view kCGSCurrentSpaceKey = "Current Space";
inline constexpr std::string_view kCGSSpaceIDKey = "id64";

// The Spaces of every display, as a list of display dictionaries (keys above); null when the
// window server does not answer. The answer is loosely typed: callers test its shape.
cf::TypeRef CGSCopyManagedDisplaySpaces(CGSConnectionID connection);

// The window numbers of the windows on the Spaces of `spaces` (a list of Space ids), front to
// back in one order across those Spaces, of the owner `owner` (0: every owner), chosen by
// `options`. The two tag masks are passed by address and may be written; null for a null mask
// or when the window server does not answer. Loosely typed, like the call above.
cf::TypeRef CGSCopyWindowsWithOptionsAndTags(CGSConnectionID connection, std::uint32_t owner,
                                             const cf::ArrayRef& spaces, std::uint32_t options,
                                             std::uint64_t* setTags, std::uint64_t* clearTags);

// Writes the window's level into `*level` on success; writes nothing on failure.
CGError CGSGetWindowLevel(CGSConnectionID connection, CGWindowID window, CGWindowLevel* level);

// Copies a window property into `*value` (null on failure).
CGError CGSCopyWindowProperty(CGSConnectionID connection, CGWindowID window, std::string_view key,
                              cf::TypeRef* value);

// Captures the contents of `count` windows from `windows`; the answer lists one image per
// window captured (windows it cannot capture are left out), or is null when there is nothing
// to answer. `options` are passed to the window server unread.
cf::ArrayRef CGSHWCaptureWindowList(CGSConnectionID connection, const CGWindowID* windows,
                                    std::uint32_t count, std::uint32_t options);

}  // namespace platform::cg
