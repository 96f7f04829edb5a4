#include "demo/Snapshots.h"

#include <chrono>

#include "demo/ControlsSheet.h"
#include "demo/DecorationSheet.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "sim/DesktopPicture.h"
#include "sim/Flip.h"
#include "sim/WindowDrawing.h"
#include "sim/input/Person.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
using namespace std::chrono_literals;

namespace {

platform::cf::ImageRef imageOf(
    const sim::World& world, cg::CGWindowID id,
    const std::vector<std::pair<cg::CGWindowID, platform::cf::ImageRef>>& captures) {
    for (const auto& [captured, image] : captures) {
        if (captured == id && image) return image;
    }
    const auto w = world.window(id);
    const auto p = w ? world.process(w->pid) : std::nullopt;
    if (!w || !p) return nullptr;
    return sim::drawWindow(sim::drawnWindow(*w, p->colour));
}

// Whether the window server lists window `number` at `level` (through the platform's call).
bool listedAtLevel(std::int64_t number, std::int64_t level) {
    auto list = cg::CGWindowListCopyWindowInfo(cg::kCGWindowListOptionOnScreenOnly, 0);
    if (!list) return false;
    for (platform::cf::CFIndex i = 0; i < list->count(); ++i) {
        auto entry = platform::cf::cast<platform::cf::Dictionary>(list->at(i));
        if (!entry) continue;
        auto n = entry->valueOfType<platform::cf::Number>(cg::kCGWindowNumber);
        auto l = entry->valueOfType<platform::cf::Number>(cg::kCGWindowLayer);
        if (n && l && *n && *l && (*n)->int64Value() == number) return (*l)->int64Value() == level;
    }
    return false;
}

}  // namespace

SnapshotResult writeSnapshots(
    sim::World& world,
    const std::vector<std::pair<cg::CGWindowID, platform::cf::ImageRef>>& captures,
    const std::filesystem::path& out,
    const std::function<void(platform::runtime::Duration)>& wait) {
    SnapshotResult result;
    const auto folder = out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    const auto strip = sim::stripForApplications(world);
    // The panel shows the strip's largest group, beside its tile.
    appkit::NSRunningApplicationRef app;
    std::vector<PanelCard> cards;
    const sim::StripTile* group = nullptr;
    for (const auto& tile : strip) {
        if (!group || tile.windows.size() > group->windows.size()) group = &tile;
    }
    if (group) {
        const auto first = world.window(group->windows.front());
        if (first)
            app = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(first->pid);
        for (cg::CGWindowID id : group->windows) {
            if (cards.size() < 3)
                cards.push_back(
                    {imageOf(world, id, captures), world.window(id)->title.value_or("")});
        }
    }
    const double screenHeight = world.displays().all().front().frame.size.height;
    auto panel = showCardPanel(app, cards, {0, 0});
    const cg::CGRect tile = group ? group->frame : cg::CGRect{{18, 120}, {150, 110}};
    // Beside the tile, its top 10 points above the tile's (global points), in the framework's
    // coordinates.
    const cg::CGRect beside{{tile.origin.x + tile.size.width + 24, tile.origin.y - 10},
                            panel->frame().size};
    panel->setFrameOrigin(sim::flip(beside, screenHeight).origin);
    const double midFade = panel->alphaValue();
    wait(300ms);
    // The pointer comes to rest on the first card's window controls through the machine's input
    // dispatcher, as a person's would: hover reaches the panel's cluster.
    sim::Person person(world, wait);
    const auto number = static_cast<cg::CGWindowID>(panel->windowNumber());
    const cg::CGPoint pointer = person.centreOf(number, "controlButtons").value_or(cg::CGPoint{});
    person.rest(pointer, 200ms);

    sim::DesktopPictureOptions options;
    options.pointer = pointer;
    options.strip = strip;
    for (double scale : {1.0, 2.0}) {
        options.scale = scale;
        const auto name = scale == 1 ? "desktop.png" : "desktop@2x.png";
        if (!sim::writePNG(sim::drawDesktop(world, options), folder / name)) result.ok = false;
    }
    appkit::NSRunningApplicationRef bare;
    for (const auto& p : world.processes()) {
        if (!p.icon)
            bare = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(p.pid);
    }
    SheetInputs inputs{cards.empty() ? nullptr : cards.front().image,
                       cards.empty() ? "" : cards.front().title,
                       app,
                       bare,
                       2,
                       wait};
    if (!sim::writePNG(decorationSheet(inputs), folder / "decorations@2x.png")) result.ok = false;
    inputs.scale = 1;
    if (!sim::writePNG(decorationSheet(inputs), folder / "decorations.png")) result.ok = false;
    if (!writeControlsSheet(folder)) result.ok = false;

    result.text +=
        "Snapshots: desktop.png, desktop@2x.png, decorations.png, decorations@2x.png in " +
        folder.string() + "/\n";
    result.text += "Card panel: window " + std::to_string(panel->windowNumber()) +
                   (listedAtLevel(panel->windowNumber(), appkit::NSFloatingWindowLevel)
                        ? " listed at the floating level"
                        : " NOT listed at the floating level") +
                   ", alpha " + std::to_string(midFade).substr(0, 4) + " when shown, " +
                   std::to_string(panel->alphaValue()).substr(0, 4) + " after its fade-in\n";
    panel->orderOut();
    return result;
}

}  // namespace demo
