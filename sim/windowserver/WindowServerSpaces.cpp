// The window server's Space calls in the simulated machine: the display-Space description and
// the windows of Spaces, with the current Space of each display that the window server keeps.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/CF.h"
#include "sim/Kernel.h"
#include "sim/windowserver/WindowServerBackend.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Builds the one-key dictionary that names a Space by its id, as an unsigned 64-bit number; the
// same shape serves both the entries of a display's Spaces list and its current-Space entry.
cf::TypeRef spaceDictionary(SpaceID id) {
    return cf::makeDictionary(std::vector<std::pair<std::string, cf::TypeRef>>{
        {std::string(cg::kCGSSpaceIDKey), cf::makeNumber(static_cast<std::uint64_t>(id))},
    });
}

}  // namespace

// The kernel's lock is held for the whole call. A foreign connection fails before any override is
// looked up, and an override answers before any description is built.
cf::TypeRef WindowServerBackend::copyManagedDisplaySpaces(cg::CGSConnectionID connection) {
    auto lock = kernel_.lock();
    const char* call = "CGSCopyManagedDisplaySpaces";
    if (connection != kSimConnectionID) {
        kernel_.record({"cg", call, 0, "", std::nullopt, "", cg::kCGErrorInvalidConnection});
        return nullptr;
    }
    // Overrides are keyed by call name and kCGNullWindowID. The stored value is either a CGError,
    // which is journalled and answered as null, or a value, which is journalled as 0 and handed
    // back as it stands.
    auto it = windowServer_.overridesLocked().find({call, cg::kCGNullWindowID});
    if (it != windowServer_.overridesLocked().end()) {
        auto* error = std::get_if<cg::CGError>(&it->second);
        kernel_.record({"cg", call, 0, "", std::nullopt, "", error ? *error : 0});
        return error ? nullptr : std::get<cf::TypeRef>(it->second);
    }
    std::vector<cf::TypeRef> displays;
    for (const DisplayState& display : kernel_.displaysLocked()) {
        std::vector<cf::TypeRef> spaces;
        // Every Space whose display matches is listed, in the order spacesLocked iterates; a
        // display with no Spaces still gets an entry with an empty array.
        for (const auto& [id, space] : windowServer_.spacesLocked()) {
            if (space.display == display.id) spaces.push_back(spaceDictionary(id));
        }
        // The identifier is made from the display id, so display 2 becomes "display-2".
        std::vector<std::pair<std::string, cf::TypeRef>> entry = {
            {std::string(cg::kCGSDisplayIdentifierKey),
             cf::makeString("display-" + std::to_string(display.id))},
            {std::string(cg::kCGSSpacesKey), cf::makeArray(std::move(spaces))},
        };
        if (auto current = windowServer_.currentSpaceLocked(display.id)) {
            entry.emplace_back(std::string(cg::kCGSCurrentSpaceKey), spaceDictionary(*current));
        }
        displays.push_back(cf::makeDictionary(std::move(entry)));
    }
    kernel_.record({"cg", call, 0, "", std::nullopt, "", 0});
    return cf::makeArray(std::move(displays));
}

// The map's operator[] inserts a null ref the first time an id is seen, and that slot is then
// filled once. The returned reference stays valid until windowNumbers_ is cleared.
const cf::TypeRef& WindowServerBackend::windowNumber(CGWindowID id) {
    cf::TypeRef& number = windowNumbers_[id];
    if (!number) number = cf::makeNumber(id);
    return number;
}

// The tag masks are unnamed and never touched.
cf::TypeRef WindowServerBackend::copyWindowsWithOptionsAndTags(cg::CGSConnectionID connection,
                                                               std::uint32_t owner,
                                                               const cf::ArrayRef& spaces,
                                                               std::uint32_t options,
                                                               std::uint64_t&, std::uint64_t&) {
    auto lock = kernel_.lock();
    const char* call = "CGSCopyWindowsWithOptionsAndTags";
    // The journal name is built before the connection check, so failing calls carry it too.
    // Entries that are not numbers are skipped; Spaces 3 and 5 with options 7 give "options=7,
    // spaces=3,5".
    std::vector<SpaceID> asked;
    std::string name = "options=" + std::to_string(options) + ", spaces=";
    for (const auto& value : spaces->values()) {
        auto n = cf::cast<cf::Number>(value);
        if (!n) continue;
        asked.push_back(n->int64Value());
        name += (asked.size() == 1 ? "" : ",") + std::to_string(asked.back());
    }
    auto record = [&](int result) {
        kernel_.record({"cg", call, 0, "", std::nullopt, name, result});
    };
    if (connection != kSimConnectionID) {
        record(cg::kCGErrorInvalidConnection);
        return nullptr;
    }
    auto it = windowServer_.overridesLocked().find({call, cg::kCGNullWindowID});
    if (it != windowServer_.overridesLocked().end()) {
        auto* error = std::get_if<cg::CGError>(&it->second);
        record(error ? *error : 0);
        return error ? nullptr : std::get<cf::TypeRef>(it->second);
    }
    // The call is journalled as a success before the owner check, so a non-zero owner is
    // journalled with result 0 and answered with an empty array.
    record(0);
    if (owner != 0) return cf::makeArray({});
    // An immutable answer: the last one is given again while the stack and its windows hold.
    if (const auto* kept = spaceWindows_.findLocked(kernel_, asked)) return *kept;
    // Numbers of windows that have gone are let go once they outnumber the stack.
    if (windowNumbers_.size() > 2 * kernel_.stackingLocked().size() + 16) windowNumbers_.clear();
    // The stack size is an upper bound on the answer's length.
    std::vector<cf::TypeRef> windows;
    windows.reserve(kernel_.stackingLocked().size());
    // Windows are visited in the kernel's front-to-back order. any_of adds a window at most once,
    // even when it is on several asked Spaces; an empty asked list matches nothing.
    for (CGWindowID id : kernel_.stackingLocked()) {
        const WindowState* found = kernel_.windowLocked(id);
        if (!found) continue;  // the application's own windows show on every Space
        const WindowState& w = *found;
        const bool onAskedSpace = std::ranges::any_of(
            w.spaces, [&](SpaceID s) { return std::ranges::find(asked, s) != asked.end(); });
        if (onAskedSpace) windows.push_back(windowNumber(id));
    }
    // keepLocked stores the new array under the asked Spaces and returns it, so the next identical
    // query can be answered from findLocked.
    return spaceWindows_.keepLocked(kernel_, std::move(asked), cf::makeArray(std::move(windows)));
}

}  // namespace sim
