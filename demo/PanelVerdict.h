// Why a scene's panel or window did not answer the person: a desktop that lacks, or the system
// wrong. The pointer reaches a tile of the Stage Manager strip or one of our windows only where
// no other application's window lies over it, as the window server lists its windows front to
// back. The panel of a group shows the library's records of the group's windows, and the library
// makes its records by discovery; so a fresh discovery of the group's application, through the
// library and the stand-ins as the application's own makes it, tells a desktop that offers no
// window the panel could show (the application does not answer, or none of its windows passes
// the window rules) from a panel that was due. Both look only through the library and the
// stand-ins.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/DeterministicRuntime.h"

namespace demo {

// The other application's window a person's pointer meets first at `point` (global points,
// origin at the top left), as the window server lists the windows on screen front to back: "a
// window of Mail at level 25". Nothing when the first window there is one of our own, when none
// is there, or, with `above` given, when the first lies at that level or lower (the Stage Manager
// strip lies above every window of the normal level or lower).
std::optional<std::string> windowOver(platform::cg::CGPoint point,
                                      std::optional<std::int32_t> above = std::nullopt);

// What the desktop lacks for a panel of the windows `group` of the application `pid`, whose tile
// lies at `tile`: "the tile of Notes lies under a window of Cover at level 25", "no window of
// Notes' group answers" (the application does not answer accessibility), "no window of Notes'
// group answers in time" (the window rules take one, but discovery runs out of time reading it),
// "no window of Notes' group is accepted by the window rules"; or nothing when the tile is free
// and a fresh discovery finds one of the windows (then the panel was due, as it was when the
// application is gone).
// Runs the discovery on `runtime` to its end (a hung application costs virtual time there); main
// thread.
std::optional<std::string> whatAGroupLacks(platform::runtime::DeterministicRuntime& runtime,
                                           pid_t pid, platform::cg::CGRect tile,
                                           const std::vector<platform::cg::CGWindowID>& group);

}  // namespace demo
