#include "demo/PanelVerdict.h"

#include <algorithm>
#include <memory>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/cg/Centre.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/CGWindowDescriptor.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/discovery/WindowRepository.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

std::string nameOf(pid_t pid) {
    const auto application =
        appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    return application ? application->localizedName().value_or("pid " + std::to_string(pid))
                       : "pid " + std::to_string(pid);
}

// "Notes' group", "Mail's group".
std::string groupOf(const std::string& name) {
    return name + (name.ends_with('s') ? "'" : "'s") + " group";
}

}  // namespace

std::optional<std::string> windowOver(cg::CGPoint point, std::optional<std::int32_t> above) {
    const auto own = appkit::NSRunningApplication::currentApplication();
    const auto list = cg::CGWindowListCopyWindowInfo(cg::kCGWindowListOptionOnScreenOnly, 0);
    if (!list) return std::nullopt;
    const auto connection = vexilo::mainConnectionID();
    for (cf::CFIndex i = 0; i < list->count(); ++i) {
        const auto entry = cf::cast<cf::Dictionary>(list->at(i));
        const auto window = entry ? vexilo::windowDescriptorFromInfo(*entry) : std::nullopt;
        // The pointer passes through a window it cannot see.
        if (!window || window->alpha() <= 0 || !cg::CGRectContainsPoint(window->bounds(), point))
            continue;
        if (own && window->ownerPID() == own->processIdentifier()) return std::nullopt;
        const std::int32_t level = vexilo::windowLevel(connection, window->windowID());
        if (above && level <= *above) return std::nullopt;
        return "a window of " + nameOf(window->ownerPID()) + " at level " + std::to_string(level);
    }
    return std::nullopt;
}

std::optional<std::string> whatAGroupLacks(platform::runtime::DeterministicRuntime& runtime,
                                           pid_t pid, cg::CGRect tile,
                                           const std::vector<cg::CGWindowID>& group) {
    const auto application =
        appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    // An application gone tells nothing of the desktop: the missing panel stays a fault.
    if (!application) return std::nullopt;
    const std::string name = nameOf(pid);
    if (auto over = windowOver(cg::centre(tile), appkit::NSNormalWindowLevel))
        return "the tile of " + name + " lies under " + *over;
    // A store of its own and no previews: only which windows discovery takes matters here.
    const vexilo::WindowDiscovery discovery{
        std::make_shared<vexilo::WindowRepository>(), {.headless = true}, {}};
    const auto inGroup = [&](platform::cg::CGWindowID id) {
        return std::ranges::find(group, id) != group.end();
    };
    const auto records = runtime.runBlocking(discovery.discover(application));
    if (std::ranges::any_of(records, inGroup, &vexilo::CapturedWindow::id)) return std::nullopt;
    if (!vexilo::windows(vexilo::application(pid)))
        return "no window of " + groupOf(name) + " answers";
    // The window rules take a window of the group, yet discovery made no record of it: its
    // builders, each reading the window's attributes, ran out of their time.
    const auto candidates = discovery.collectAXCandidates(pid, {}, *application);
    if (std::ranges::any_of(candidates, inGroup, &vexilo::AXCandidate::windowID))
        return "no window of " + groupOf(name) + " answers in time";
    return "no window of " + groupOf(name) + " is accepted by the window rules";
}

}  // namespace demo
