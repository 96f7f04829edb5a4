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
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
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

cg::CGPoint centre(const cg::CGRect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

std::string number(double value, const char* format = "%.0f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class HoverScene {
  public:
    HoverScene(sim::World& world, rt::DeterministicRuntime& runtime, AppSettings& settings,
               std::filesystem::path folder)
        : world_(world), runtime_(runtime), settings_(settings), folder_(std::move(folder)) {}
    HoverScene(const HoverScene&) = delete;
    HoverScene& operator=(const HoverScene&) = delete;

    void start() {
        start_ = runtime_.now();
        coordinator_->start();
        // The monitor's reports, told before the coordinator hears them.
        auto hovered = monitor_->onStageGroupHovered;
        monitor_->onStageGroupHovered = [this, hovered](const auto& group) {
            line("hover reported: " + (group ? vistrel::StageMouseMonitor::groupKey(*group) : ""));
            hovered(group);
        };
        auto ended = monitor_->onHoverEnded;
        monitor_->onHoverEnded = [this, ended] {
            line("hover ended: the panel hides");
            ended();
        };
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
    ~HoverScene() { events_.cancel(); }

    // Runs `span` of virtual time in small steps, telling what the panel did.
    void follow(rt::Duration span) {
        const auto end = runtime_.now() + span;
        while (runtime_.now() < end) {
            runtime_.advance(std::min<rt::Duration>(10ms, end - runtime_.now()));
            observe();
        }
    }
    // Follows in steps of 5 ms until the panel shows, at most `limit`.
    void followUntilShown(rt::Duration limit) {
        const auto end = runtime_.now() + limit;
        while (!controller_->currentApp() && runtime_.now() < end) {
            runtime_.advance(5ms);
            observe();
        }
    }
    void movePointer(cg::CGPoint point) {
        pointer_ = point;
        world_.input().movePointer(point);
        line("pointer to (" + number(point.x) + ", " + number(point.y) + ")");
        runtime_.runUntilIdle();
        observe();
    }
    void snapshot(const std::string& name) {
        // A panel that was ordered out has let its view go.
        if (const auto& panel = controller_->panel(); panel && panel->contentView())
            panel->contentView()->host().rebuildIfNeeded();
        sim::DesktopPictureOptions options;
        options.pointer = pointer_;
        for (const auto& tile : world_.stageTiles())
            options.strip.push_back({tile.frame, tile.windows});
        const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
        const auto& panel = controller_->panel();
        const std::string alpha = panel && panel->isVisible()
                                      ? "alpha " + number(panel->alphaValue(), "%.2f")
                                      : "panel not on screen";
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name + " (" + alpha +
             ", " + cards() + ")");
    }
    std::string cards() const {
        const auto& panel = controller_->panel();
        if (!panel || !panel->isVisible()) return "no cards";
        platform::ui::Inspector inspector(panel->contentView()->host());
        int images = 0, spinners = 0;
        for (auto id : controller_->stableWindowOrder()) {
            const auto card = inspector.find("card." + std::to_string(id));
            if (!card) continue;
            images += card->find("card.image").has_value();
            spinners += card->find("card.spinner").has_value();
        }
        return std::to_string(controller_->stableWindowOrder().size()) +
               " cards: " + std::to_string(images) + " images, " + std::to_string(spinners) +
               " spinners";
    }

    std::string text;

  private:
    void observe() {
        for (const auto& p : pending_) line(p);
        pending_.clear();
        const auto& panel = controller_->panel();
        const bool shown = controller_->currentApp() != nullptr;
        const std::string signature = controller_->lastAppliedSignature();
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
        wasShown_ = shown;
        signature_ = signature;
        origin_ = origin;
    }
    void line(const std::string& what) { text += stampedLine(runtime_.now() - start_, what); }

    sim::World& world_;
    rt::DeterministicRuntime& runtime_;
    AppSettings& settings_;
    std::filesystem::path folder_;
    rt::Instant start_{};
    std::optional<cg::CGPoint> pointer_;
    std::vector<std::string> pending_;
    bool wasShown_ = false;
    std::string signature_;
    cg::CGPoint origin_{};
    rt::Subscription events_;
    std::shared_ptr<vistrel::PreviewPanelController> controller_ =
        vistrel::PreviewPanelController::create(settings_);
    std::shared_ptr<vistrel::StageMouseMonitor> monitor_ =
        vistrel::StageMouseMonitor::create(settings_);
    std::shared_ptr<vistrel::StagePanelCoordinator> coordinator_ =
        vistrel::StagePanelCoordinator::create(
            controller_, monitor_, [this](std::vector<cg::CGWindowID> ids) {
                line("load of the tile's " + std::to_string(ids.size()) + " windows");
                return vistrel::windowsForGroup(vistrel::vexiloWindowLibrary(), std::move(ids));
            });
};

}  // namespace

std::string hoverPanelDemo(sim::World& world, const std::filesystem::path& out) {
    rt::DeterministicRuntime runtime;
    const char* home = std::getenv("XDG_CONFIG_HOME");
    platform::foundation::NSUserDefaults defaults(std::filesystem::path(home ? home : "/tmp") /
                                                  "vistrel2" / "hover-panel-demo.json");
    AppSettings settings(defaults);
    std::string text = "Hover panel, from a resting pointer to a panel that follows its windows:\n";
    const bool stageManagerWasOn = world.stageManagerEnabled();
    world.setStageManagerEnabled(true);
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
    const auto front = world.frontmost();
    // The bootstrap: the library tracks, the generator exists, then the coordinator starts.
    runtime.runUntilIdle();
    vexilo::Vexilo::shared()->start();
    runtime.advance(2s);
    (void)vistrel::ThumbnailGenerator::shared();
    // The group's application was in front once: the generator prewarmed its frames.
    world.activate(atelier);
    runtime.advance(2s);
    if (front) world.activate(*front);
    runtime.advance(2s);

    const auto folder = out / "snapshots";
    std::filesystem::create_directories(folder);
    {
        HoverScene scene(world, runtime, settings, folder);
        scene.start();
        const auto tile = tileOf(world, atelier);
        if (!tile) {
            text += "  (no tile for the group)\n";
        } else {
            scene.movePointer({700, 500});
            scene.snapshot("hover-1-before.png");
            scene.movePointer(centre(tile->frame));
            scene.followUntilShown(2s);
            scene.follow(70ms);
            scene.snapshot("hover-2-fade-in.png");
            scene.follow(100ms);
            scene.snapshot("hover-3-beside-tile.png");
            scene.follow(1500ms);
            scene.snapshot("hover-4-later.png");
            world.closeWindow(windows[1]);
            scene.follow(1500ms);
            scene.snapshot("hover-5-window-closed.png");
            scene.movePointer({700, 500});
            scene.follow(1s);
            world.setStageStripSide(sim::StripSide::right);
            if (const auto right = tileOf(world, atelier)) {
                scene.movePointer(centre(right->frame));
                scene.follow(1500ms);
                scene.snapshot("hover-6-right-edge.png");
                scene.movePointer({700, 500});
                scene.follow(1s);
            }
            world.setStageStripSide(sim::StripSide::left);
            scene.snapshot("hover-7-after.png");
        }
        text += scene.text;
    }
    vexilo::Vexilo::shared()->stop();
    world.quit(atelier);
    world.setStageManagerEnabled(stageManagerWasOn);
    runtime.runUntilIdle();
    return text;
}

}  // namespace demo
