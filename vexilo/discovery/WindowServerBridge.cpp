#include "vexilo/discovery/WindowServerBridge.h"

#include <limits>
#include <unordered_set>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXRemoteToken.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/runtime/Runtime.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowServerNumbers.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Every window but desktop elements, on screen or not.
constexpr cg::CGWindowListOption kAllWindowsOption = cg::kCGWindowListExcludeDesktopElements;

// The window list read in place; none when the call fails or any entry is not a dictionary.
std::optional<cf::ArrayView<cf::Dictionary>> windowList() {
    return cf::arrayViewOf<cf::Dictionary>(
        cg::CGWindowListCopyWindowInfo(kAllWindowsOption, cg::kCGNullWindowID));
}

// The keys read from every entry of the list, with their hashes worked out once.
struct EntryKeys {
    cf::StringKey number{cg::kCGWindowNumber};
    cf::StringKey owner{cg::kCGWindowOwnerPID};
    cf::StringKey layer{cg::kCGWindowLayer};
    cf::StringKey onScreen{cg::kCGWindowIsOnscreen};
};

const EntryKeys& entryKeys() {
    static const EntryKeys keys;
    return keys;
}

// Whether the entry gives a descriptor of `pid` at layer 0, read as windowDescriptorFromInfo
// reads it (a window number; an owner and a layer that are absent or not numbers read 0), so
// that only the process's own entries are made into descriptors.
bool isLayerZeroWindowOf(const cf::Dictionary& entry, pid_t pid) {
    const EntryKeys& k = entryKeys();
    const cf::Number* owner = numberAt(entry, k.owner);
    if ((owner ? owner->int32Value() : 0) != pid) return false;
    const cf::Number* layer = numberAt(entry, k.layer);
    if ((layer ? layer->int64Value() : 0) != 0) return false;
    return numberAt(entry, k.number) != nullptr;
}

bool holdsOnScreenLayerZeroWindow(const cf::Dictionary& entry) {
    const EntryKeys& k = entryKeys();
    const cf::Number* layer = numberAt(entry, k.layer);
    if (!layer || layer->int64Value() != 0) return false;
    const cf::Number* onScreen = numberAt(entry, k.onScreen);
    return onScreen && onScreen->boolValue();
}

// Calls `visit` with each Space of one window that spacesForWindow answers, in its order.
template <class Visit>
void visitSpacesForWindow(CGSConnectionID connection, CGWindowID window, Visit visit) {
    auto query = cf::makeArray({cf::makeNumber(window)});
    auto answer = cf::arrayViewOf<cf::Number>(
        cg::CGSCopySpacesForWindows(connection, cg::kCGSAllSpacesMask, query));
    if (!answer) return;
    for (const cf::Number& number : *answer) {
        // A Space id beyond the signed range cannot be told apart from a real one once
        // wrapped, so it is left out.
        const std::uint64_t id = number.uint64Value();
        if (id <= static_cast<std::uint64_t>(std::numeric_limits<SpaceID>::max())) {
            visit(static_cast<SpaceID>(id));
        }
    }
}

template <class T>
void putLittleEndian(RemoteToken& token, std::size_t offset, T value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        token[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

bool isWindowSubrole(const std::string& subrole) {
    return subrole == ax::kAXStandardWindowSubrole || subrole == ax::kAXDialogSubrole;
}

}  // namespace

std::vector<CGWindowDescriptor> windowDescriptorsForPid(pid_t pid) {
    std::vector<CGWindowDescriptor> out;
    const auto list = windowList();
    if (!list) return out;
    for (const cf::Dictionary& entry : *list) {
        if (!isLayerZeroWindowOf(entry, pid)) continue;
        if (auto descriptor = windowDescriptorFromInfo(entry))
            out.push_back(std::move(*descriptor));
    }
    return out;
}

std::set<SpaceID> onScreenSpaceIDs() {
    const CGSConnectionID connection = mainConnectionID();
    std::set<SpaceID> out;
    const auto list = windowList();
    if (!list) return out;
    for (const cf::Dictionary& entry : *list) {
        if (!holdsOnScreenLayerZeroWindow(entry)) continue;
        const cf::Number* number = numberAt(entry, entryKeys().number);
        if (!number) continue;
        visitSpacesForWindow(connection, number->uint32Value(),
                             [&out](SpaceID space) { out.insert(space); });
    }
    return out;
}

std::optional<CGWindowID> axWindowID(const AXUIElementRef& element) {
    CGWindowID window = 0;
    if (ax::_AXUIElementGetWindow(element, &window) != ax::kAXErrorSuccess) return std::nullopt;
    if (window == cg::kCGNullWindowID) return std::nullopt;
    return window;
}

CGSConnectionID mainConnectionID() { return cg::CGSMainConnectionID(); }

RemoteToken makeRemoteToken(pid_t pid, std::uint64_t elementID) {
    RemoteToken token{};
    putLittleEndian<std::int32_t>(token, 0, pid);
    putLittleEndian<std::uint32_t>(token, 4, 0);
    putLittleEndian<std::uint32_t>(token, 8, 0x636F636Fu);
    putLittleEndian<std::uint64_t>(token, 12, elementID);
    return token;
}

AXUIElementRef makeRemoteAXElement(pid_t pid, std::uint64_t elementID) {
    const RemoteToken token = makeRemoteToken(pid, elementID);
    return ax::_AXUIElementCreateWithRemoteToken(
        cf::makeData(std::span<const std::uint8_t>(token)));
}

bool stopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) return true;
    const platform::runtime::Runtime* runtime = platform::runtime::installedRuntime();
    return runtime && runtime->isShuttingDown();
}

std::vector<AXUIElementRef> probeRemoteTokenWindows(pid_t pid, std::stop_token stop) {
    std::vector<AXUIElementRef> out;
    int timeoutsInARow = 0;
    for (std::uint64_t id = 0; id < kRemoteTokenProbeCount; ++id) {
        // Each id costs up to two calls on the application; one that answers slowly makes the
        // whole range take minutes, so a stop is heard between ids.
        if (stopRequested(stop)) break;
        auto element = makeRemoteAXElement(pid, id);
        if (!element) continue;
        auto read = subrole(element);
        if (!read) {
            // Stop after five straight time-outs: each costs the messaging time-out, and an
            // application that does not answer would otherwise hold the discovery queue for
            // the whole range.
            if (++timeoutsInARow == kProbeMaxConsecutiveTimeouts) {
                Logger::debug("Remote token probe stopped: application not answering",
                              "pid=" + std::to_string(pid) + ", elementID=" + std::to_string(id));
                break;
            }
            continue;
        }
        timeoutsInARow = 0;
        if (*read && isWindowSubrole(**read)) out.push_back(std::move(element));
    }
    return out;
}

std::vector<AXUIElementRef> allAXWindows(pid_t pid, std::stop_token stop) {
    // Kept in order of first appearance, "AXWindows" first; callers rely on no order.
    std::vector<AXUIElementRef> out;
    std::unordered_set<cf::TypeRef, cf::Hash, cf::Equal> seen;
    auto insert = [&](const AXUIElementRef& element) {
        if (seen.insert(element).second) out.push_back(element);
    };
    auto listed = windows(application(pid));
    if (listed && *listed) {
        for (const auto& element : **listed) insert(element);
    }
    for (const auto& element : probeRemoteTokenWindows(pid, std::move(stop))) insert(element);
    return out;
}

std::vector<AXUIElementRef> allAXWindowsEntry(pid_t pid) { return allAXWindows(pid); }

std::vector<SpaceID> spacesForWindow(CGSConnectionID connection, CGWindowID window) {
    std::vector<SpaceID> out;
    visitSpacesForWindow(connection, window, [&out](SpaceID space) { out.push_back(space); });
    return out;
}

std::int32_t windowLevel(CGSConnectionID connection, CGWindowID window) {
    cg::CGWindowLevel level = 0;
    (void)cg::CGSGetWindowLevel(connection, window, &level);
    return level;
}

std::optional<std::string> windowTitleProperty(CGSConnectionID connection, CGWindowID window) {
    cf::TypeRef value;
    if (cg::CGSCopyWindowProperty(connection, window, cg::kCGSWindowTitle, &value) !=
        cg::kCGErrorSuccess) {
        return std::nullopt;
    }
    auto title = cf::cast<cf::String>(value);
    if (!title) return std::nullopt;
    return title->value();
}

std::optional<std::vector<cf::ImageRef>> captureWindowList(CGSConnectionID connection,
                                                           std::span<const CGWindowID> windows,
                                                           CaptureOptions options) {
    if (windows.empty()) return std::nullopt;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(windows.size(), std::numeric_limits<std::uint32_t>::max()));
    auto answer = cg::CGSHWCaptureWindowList(connection, windows.data(), count, options.rawValue);
    if (!answer) return std::nullopt;
    return cf::arrayOf<cf::Image>(answer);
}

}  // namespace vexilo
