#include "app/stage/AXBruteForceService.h"

#include <span>

#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"

namespace vistrel {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

template <class T>
void putLittleEndian(std::array<std::uint8_t, 20>& token, std::size_t offset, T value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        token[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

enum class Walk { goOn, stop };

// Makes the element of every id in order and hands each one whose role is "AXWindow" to
// `visit`, until `visit` stops the walk, the range ends, or the application has not answered
// kMaxCannotCompleteInARow times in a row. Elements that are not windows are released at once.
template <class Visit>
void walkWindowElements(pid_t pid, const SkyLightLoader& loader, Visit visit) {
    if (!loader.axCreateWithRemoteToken) return;
    int cannotCompleteInARow = 0;
    for (std::uint64_t id = 0; id < AXBruteForceService::kElementIDCount; ++id) {
        const auto token = AXBruteForceService::remoteToken(pid, id);
        ax::AXUIElementRef element =
            (*loader.axCreateWithRemoteToken)(cf::makeData(std::span<const std::uint8_t>(token)));
        if (!element) continue;
        cf::TypeRef role;
        const ax::AXError error =
            ax::AXUIElementCopyAttributeValue(element, ax::kAXRoleAttribute, &role);
        if (error == ax::kAXErrorCannotComplete) {
            if (++cannotCompleteInARow == AXBruteForceService::kMaxCannotCompleteInARow) return;
            continue;
        }
        cannotCompleteInARow = 0;
        auto text = cf::cast<cf::String>(role);
        if (error != ax::kAXErrorSuccess || !text || text->value() != ax::kAXWindowRole) continue;
        if (visit(std::move(element)) == Walk::stop) return;
    }
}

}  // namespace

std::array<std::uint8_t, 20> AXBruteForceService::remoteToken(pid_t pid, std::uint64_t elementID) {
    std::array<std::uint8_t, 20> token{};
    putLittleEndian<std::int32_t>(token, 0, pid);
    putLittleEndian<std::uint32_t>(token, 4, 0);
    putLittleEndian<std::uint32_t>(token, 8, 0x636F636Fu);
    putLittleEndian<std::uint64_t>(token, 12, elementID);
    return token;
}

std::vector<ax::AXUIElementRef> AXBruteForceService::elementsForProcess(
    pid_t pid, const SkyLightLoader& loader) {
    std::vector<ax::AXUIElementRef> out;
    walkWindowElements(pid, loader, [&](ax::AXUIElementRef element) {
        out.push_back(std::move(element));
        return Walk::goOn;
    });
    return out;
}

ax::AXUIElementRef AXBruteForceService::elementForWindow(cg::CGWindowID window, pid_t pid,
                                                         const SkyLightLoader& loader) {
    ax::AXUIElementRef found;
    walkWindowElements(pid, loader, [&](ax::AXUIElementRef element) {
        cg::CGWindowID number = cg::kCGNullWindowID;
        if (ax::_AXUIElementGetWindow(element, &number) != ax::kAXErrorSuccess ||
            number != window) {
            return Walk::goOn;
        }
        // The caller owns the element it gets; the ones passed over are released as the walk
        // goes on.
        found = std::move(element);
        return Walk::stop;
    });
    return found;
}

}  // namespace vistrel
