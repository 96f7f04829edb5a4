// Generic accessibility elements of the simulated machine: an element of any process with the
// attributes a test or a simulated component gives it (a role, a frame that gives "AXPosition"
// and "AXSize", anything else), and the hit test of AXUIElementCopyElementAtPosition over them
// and the windows. The Stage Manager strip's tiles are such elements (stagemanager/StageManager.h).
//
// The hit test answers, at a point of the global top-left coordinates: the generic element other
// than the strip's tiles whose frame contains it, the latest made first; else what the kernel's
// one hit test finds there (Kernel.h): a tile of the strip (its element), a window of the table
// (the window element); over one of the application's own windows, or over nothing, no element
// (kAXErrorNoValue). The strip is brought up to date first. On an application element it looks at
// that process's elements and windows only. The process under the point answers like any call
// (hung, slow, gone). Journals area "ax", call "AXUIElementCopyElementAtPosition", the pid of
// the element found, name the point.
//
// Not simulated: the elements inside a window (its buttons are never the answer of a hit test),
// element frames clipped by their parents, and an element's children or parent other than
// what its attributes say.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ax/AXError.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"

namespace sim {

// What to make. `frame` (global, top-left) gives "AXPosition" and "AXSize" and is where the hit
// test finds the element; `attributes` add to or replace those and "AXRole" (a null value is an
// attribute that exists without a value).
struct ElementDescription {
    std::string role = "AXGroup";
    std::optional<platform::cg::CGRect> frame{};
    std::vector<std::pair<std::string, platform::cf::TypeRef>> attributes{};
};

struct ElementState {
    pid_t pid = 0;
    std::uint64_t objectID = 0;
    std::optional<platform::cg::CGRect> frame;
    std::map<std::string, platform::cf::TypeRef, std::less<>> attributes;
    std::uint64_t order = 0;  // later elements lie above earlier ones
};

struct ElementsState {
    std::map<std::pair<pid_t, std::uint64_t>, ElementState> elements;
    std::uint64_t nextOrder = 1;
};

}  // namespace sim
