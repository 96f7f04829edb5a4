#include "demo/Snapshots.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/ControlsSheet.h"
#include "demo/DecorationSheet.h"
#include "demo/DemoRecords.h"
#include "demo/HoverRoadScene.h"
#include "demo/PanelVerdict.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/foundation/NSUserDefaults.h"
#include "sim/WindowDrawing.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

namespace {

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

// The window as the machine draws it, for the sheet of decorations.
platform::cf::ImageRef drawnImageOf(const sim::World& world, cg::CGWindowID id) {
    const auto w = world.window(id);
    const auto p = w ? world.process(w->pid) : std::nullopt;
    if (!w || !p) return nullptr;
    return sim::drawWindow(sim::drawnWindow(*w, p->colour));
}

// The desktop's panel on the hover road: the pointer rests on a tile until the controller shows
// the panel, then on the first card and its window controls.
class DesktopScene : public HoverRoadScene {
  public:
    using HoverRoadScene::HoverRoadScene;

    // Whether the panel shows within `limit` of the pointer resting on `tile`.
    bool restOnTile(cg::CGRect tile, rt::Duration limit) {
        person_.rest(centre(tile), 0s);
        stepObserving(
            runtime_, limit, 10ms, [] {}, [this] { return controller_->currentApp() != nullptr; });
        return controller_->currentApp() != nullptr;
    }
    // The pointer onto the first card (its hover shows the card's buttons), then onto its
    // buttons; false when the panel shows no card.
    bool restOnFirstCardControls() {
        const auto& order = controller_->stableWindowOrder();
        if (order.empty() || !controller_->panel()) return false;
        const auto number = static_cast<cg::CGWindowID>(controller_->panel()->windowNumber());
        return person_.rest(number, "card." + std::to_string(order.front()), 100ms) &&
               person_.rest(number, "controlButtons", 200ms);
    }
};

}  // namespace

SnapshotResult writeSnapshots(sim::World& world, const std::filesystem::path& out,
                              rt::DeterministicRuntime& runtime) {
    SnapshotResult result;
    const auto fail = [&result](std::string why) {
        if (!result.error) result.error = std::move(why);
    };
    const auto folder = out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    platform::foundation::NSUserDefaults defaults(sceneDefaultsFile("snapshots-demo.json"));
    vistrel::AppSettings settings(defaults);

    const bool stageManagerWasOn = world.stageManager().enabled();
    world.stageManager().setEnabled(true);
    runtime.advance(1min);  // Stage Manager's cached state is read again
    // The panel shows the strip's largest group; its application was in front once, so the
    // thumbnail generator holds its frames.
    std::optional<pid_t> group;
    std::size_t most = 0;
    for (const auto& tile : world.stageManager().tiles()) {
        if (tile.windows.size() > most) {
            most = tile.windows.size();
            group = tile.application;
        }
    }
    std::optional<cg::CGWindowID> firstWindow;
    std::string panelText = "Preview panel: none (the Stage Manager strip shows no tile)\n";
    {
        DesktopScene scene(world, runtime, settings, folder);
        if (group) {
            startTrackingAndPrewarm(world, runtime, *group);
            scene.start();
        }
        const auto tile = group ? tileOf(world, *group) : std::nullopt;
        // Without the Accessibility grant nothing finds the tile under the pointer: the
        // desktop is drawn without the panel.
        if (tile && !world.permissions().accessibilityEnabled()) {
            panelText = "Preview panel: none (the scenario gives no Accessibility grant)\n";
        } else if (tile && scene.restOnTile(tile->frame, 2s)) {
            scene.follow(300ms);  // the fade-in ends
            const auto& controller = *scene.controller();
            const auto& panel = controller.panel();
            const bool onControls = scene.restOnFirstCardControls();
            if (!controller.stableWindowOrder().empty())
                firstWindow = controller.stableWindowOrder().front();
            panelText = "Preview panel: window " + std::to_string(panel->windowNumber()) +
                        (listedAtLevel(panel->windowNumber(), appkit::NSPopUpMenuWindowLevel)
                             ? " listed at the pop-up menu level"
                             : " NOT listed at the pop-up menu level") +
                        ", alpha " + std::to_string(panel->alphaValue()).substr(0, 4) +
                        " after its fade-in, the pointer " +
                        (onControls ? "on the first card's window controls" : "on no card") + "; " +
                        panelCards(world, controller) + "\n";
        } else if (tile) {
            // Drawn without the panel: the desktop may offer no window the panel could show.
            if (auto missing = whatAGroupLacks(runtime, *group, tile->frame, tile->windows)) {
                panelText = "Preview panel: none (" + *missing + ")\n";
            } else {
                panelText = "Preview panel: NOT shown within 2 s of the pointer on the tile\n";
                const auto process = world.process(*group);
                fail("no panel within 2 s of the pointer on the tile of " +
                     (process ? process->name : "the largest group"));
            }
        }
        for (const auto& [name, scale] :
             {std::pair{"desktop.png", 1.0}, std::pair{"desktop@2x.png", 2.0}}) {
            if (!scene.writeSnapshot(name, scale)) fail("cannot write " + (folder / name).string());
        }
    }
    if (group) vexilo::Vexilo::shared()->stop();
    world.stageManager().setEnabled(stageManagerWasOn);
    runtime.runUntilIdle();

    const auto wait = [&runtime](rt::Duration d) { runtime.advance(d); };
    const auto app =
        group ? appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(*group)
              : nullptr;
    appkit::NSRunningApplicationRef bare;
    for (const auto& p : world.processes()) {
        if (!p.icon)
            bare = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(p.pid);
    }
    const auto firstTitle = firstWindow ? world.window(*firstWindow) : std::nullopt;
    SheetInputs inputs{firstWindow ? drawnImageOf(world, *firstWindow) : nullptr,
                       firstTitle ? firstTitle->title.value_or("") : "",
                       app,
                       bare,
                       2,
                       wait};
    for (const auto& [name, scale] :
         {std::pair{"decorations@2x.png", 2.0}, std::pair{"decorations.png", 1.0}}) {
        inputs.scale = scale;
        if (!sim::writePNG(decorationSheet(inputs), folder / name))
            fail("cannot write " + (folder / name).string());
    }
    if (!writeControlsSheet(folder)) fail("cannot write the controls sheets in " + folder.string());

    result.text +=
        "Snapshots: desktop.png, desktop@2x.png, decorations.png, decorations@2x.png in " +
        folder.string() + "/\n";
    result.text += panelText;
    return result;
}

}  // namespace demo
