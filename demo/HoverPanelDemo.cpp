/*
 * Runs the hover-panel scene on a deterministic runtime. It launches "Atelier" with four windows,
 * starts tracking with prewarmed frames, and lets a `HoverScene` log every step. The scene wraps
 * the monitor's callbacks to log before forwarding them, and queues window events in `pending_` to
 * flush them at the next `observe`. That way event lines and panel transitions appear in one
 * timeline. The script hovers the tile, takes snapshots at chosen moments, closes a window, and
 * moves the strip to the right and back. Finally it restores the world and reports the result, or
 * a skip if the group has no tile.
 */
#include "demo/HoverPanelDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/panel/StagePanelCoordinator.h"
#include "app/stage/ThumbnailGenerator.h"
#include "app/stage/VexiloWindowLibrary.h"
#include "demo/DemoRecords.h"
#include "demo/HoverRoadScene.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/input/Input.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vistrel::AppSettings;

namespace {

// For example, 1199.6 gives "1200", and 0.5 with "%.2f" gives "0.50".
std::string number(double value, const char* format = "%.0f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class HoverScene : public HoverRoadScene {
  public:
    using HoverRoadScene::HoverRoadScene;

    // The base `start` runs first; the callbacks it installed are copied and wrapped, so the
    // coordinator still receives each report after the log line.
    void start() {
        HoverRoadScene::start();
        // The monitor's reports, told before the coordinator hears them.
        auto hovered = monitor_->onStageGroupHovered;
        monitor_->onStageGroupHovered = [this, hovered](const auto& group) {
            // An empty group logs an empty key.
            line("hover reported: " + (group ? vistrel::StageMouseMonitor::groupKey(*group) : ""));
            hovered(group);
        };
        auto ended = monitor_->onHoverEnded;
        monitor_->onHoverEnded = [this, ended] {
            line("hover ended: the panel hides");
            ended();
        };
        // Events are queued rather than logged directly, so they appear at the next `observe`,
        // ahead of that step's panel state.
        events_ = vexilo::Vexilo::shared()->events().subscribe([this](const auto& event) {
            if (const auto* gone = std::get_if<vexilo::WindowDisappeared>(&event))
                pending_.push_back("window event: " + std::to_string(gone->id) + " disappeared");
            if (const auto* changed = std::get_if<vexilo::WindowChanged>(&event))
                pending_.push_back("window event: " + std::to_string(changed->window.id()) +
                                   " changed");
            if (const auto* appeared = std::get_if<vexilo::WindowAppeared>(&event))
                pending_.push_back("window event: " + std::to_string(appeared->window.id()) +
                                   " appeared");
        });
    }
    // The subscription's closure captures `this`, so it is cancelled before the scene goes.
    ~HoverScene() override { events_.cancel(); }

    // Follows in steps of 5 ms until the panel shows, at most `limit`.
    void followUntilShown(rt::Duration limit) {
        // Steps 5 ms at a time, observing after each step, until the controller has a current
        // application or `limit` passes; with 2 s that is at most 400 steps.
        stepObserving(
            runtime_, limit, 5ms, [this] { observe(); },
            [this] { return controller_->currentApp() != nullptr; });
    }
    void movePointer(cg::CGPoint point) {
        line("pointer to (" + number(point.x) + ", " + number(point.y) + ")");
        // A rest of zero moves the pointer without advancing the clock; `observe` then logs the
        // state right after the move.
        person_.rest(point, 0s);
        observe();
    }
    void snapshot(const std::string& name) {
        // The line records whether the file was written, plus the panel's alpha when it is
        // visible.
        const bool written = writeSnapshot(name);
        const auto& panel = controller_->panel();
        const std::string alpha = panel && panel->isVisible()
                                      ? "alpha " + number(panel->alphaValue(), "%.2f")
                                      : "panel not on screen";
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name + " (" + alpha +
             ", " + cards() + ")");
    }
    // Which cards show a real image and which a placeholder.
    std::string cards() const {
        const auto& panel = controller_->panel();
        if (!panel || !panel->isVisible()) return "no cards";
        return panelCards(world_, *controller_);
    }

  private:
    // Called by the base scene with the number of windows being loaded.
    void loading(std::size_t count) override {
        line("load of the tile's " + counted(count, "window", "windows"));
    }
    // Compares with the previous call: not shown to shown logs "shown", a changed applied
    // signature while shown logs "refresh", and shown to not shown logs "hidden".
    void observe() override {
        for (const auto& p : pending_) line(p);
        pending_.clear();
        const auto& panel = controller_->panel();
        const bool shown = controller_->currentApp() != nullptr;
        const std::string signature = controller_->lastAppliedSignature();
        // The origin is zero when there is no panel, so "moved" is judged only between real
        // frames.
        const auto origin = panel ? panel->frame().origin : cg::CGPoint{};
        if (shown && !wasShown_) {
            line("shown beside the tile: " +
                 std::to_string(controller_->stableWindowOrder().size()) + " cards, " +
                 number(panel->frame().size.width) + " x " + number(panel->frame().size.height) +
                 " at (" + number(origin.x) + ", " + number(origin.y) + "), fading in");
        } else if (shown && wasShown_ && signature != signature_) {
            line("refresh: rebuilt, " + std::to_string(controller_->stableWindowOrder().size()) +
                 " cards, " + number(panel->frame().size.width) + " x " +
                 number(panel->frame().size.height) + ", origin " +
                 (origin != origin_ ? "moved" : "kept"));
        } else if (!shown && wasShown_) {
            line("hidden: fading out");
        }
        // The state is saved on every call, so each transition is logged only once.
        wasShown_ = shown;
        signature_ = signature;
        origin_ = origin;
    }
    std::vector<std::string> pending_;
    bool wasShown_ = false;
    std::string signature_;
    cg::CGPoint origin_{};
    rt::Subscription events_;
};

}  // namespace

SceneOutput hoverPanelDemo(sim::World& world, const std::filesystem::path& out) {
    rt::DeterministicRuntime runtime;
    platform::foundation::NSUserDefaults defaults(sceneDefaultsFile("hover-panel-demo.json"));
    AppSettings settings(defaults);
    std::string text = "Hover panel, from a resting pointer to a panel that follows its windows:\n";
    // The previous Stage Manager setting is kept and handed to the cleanup at the end.
    const bool stageManagerWasOn = world.stageManager().enabled();
    world.stageManager().setEnabled(true);
    runtime.advance(1min);
    const pid_t atelier = world.launchApp({.name = "Atelier", .bundleID = "com.example.atelier"});
    const std::vector<cg::CGWindowID> windows = {
        world.openWindow(atelier,
                         {.title = "Moodboard", .frame = cg::CGRectMake(220, 90, 1200, 800)}),
        world.openWindow(atelier,
                         {.title = "Sketch 1", .frame = cg::CGRectMake(260, 140, 800, 600)}),
        world.openWindow(atelier,
                         {.title = "Palette", .frame = cg::CGRectMake(300, 120, 420, 640)}),
        world.openWindow(atelier, {.title = "Export", .frame = cg::CGRectMake(380, 200, 640, 420)}),
    };
    // The bootstrap: the library tracks, the generator exists, then the coordinator starts; the
    // group's application was in front once, so the generator prewarmed its frames.
    startTrackingAndPrewarm(world, runtime, atelier);

    // The folder is created with an `error_code`, so a failure throws nothing; a snapshot that
    // cannot be written shows in its line and in `scene.unwritten`.
    const auto folder = out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::optional<std::string> lacks, unwritten;
    {
        // The scene lives in this block, so its subscription is cancelled before
        // `stopTrackingAndQuit` runs.
        HoverScene scene(world, runtime, settings, folder);
        scene.start();
        const auto tile = tileOf(world, atelier);
        // With no tile, only the reason is kept; the cleanup below still runs before the skip is
        // returned.
        if (!tile) {
            lacks = "the Stage Manager strip shows no tile for the scene's own group";
        } else {
            scene.movePointer({700, 500});
            scene.snapshot("hover-1-before.png");
            scene.movePointer(centre(tile->frame));
            // Waits up to 2 s for the panel, then snapshots 70 ms into the fade, 170 ms in, and
            // 1.5 s later.
            scene.followUntilShown(2s);
            scene.follow(70ms);
            scene.snapshot("hover-2-fade-in.png");
            scene.follow(100ms);
            scene.snapshot("hover-3-beside-tile.png");
            scene.follow(1500ms);
            scene.snapshot("hover-4-later.png");
            // `windows[1]` is "Sketch 1"; it is closed while the panel shows, so `observe` can log
            // its refresh.
            world.closeWindow(windows[1]);
            scene.follow(1500ms);
            scene.snapshot("hover-5-window-closed.png");
            // The pointer moves away for 1 s so the panel hides before the strip changes side.
            scene.movePointer({700, 500});
            scene.follow(1s);
            world.stageManager().setStripSide(sim::StripSide::right);
            // The tile is looked up again because moving the strip moves its frame; with no tile,
            // the right-edge step is skipped.
            if (const auto right = tileOf(world, atelier)) {
                scene.movePointer(centre(right->frame));
                scene.follow(1500ms);
                scene.snapshot("hover-6-right-edge.png");
                scene.movePointer({700, 500});
                scene.follow(1s);
            }
            // The strip goes back to the left before the last snapshot.
            world.stageManager().setStripSide(sim::StripSide::left);
            scene.snapshot("hover-7-after.png");
        }
        text += scene.text;
        unwritten = scene.unwritten;
    }
    stopTrackingAndQuit(world, runtime, atelier, stageManagerWasOn);
    // The skip is returned only after the cleanup, so the world is restored in both cases.
    if (lacks) return skipped(*lacks);
    return {text, unwritten};
}

}  // namespace demo
