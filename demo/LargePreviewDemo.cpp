/*
 * Runs the large-preview scene. It turns full-size previews on in the scene's own settings,
 * enables Stage Manager, launches an application with three windows, and starts tracking with the
 * frames prewarmed. A person then moves from the tile to a card, to the panel header and to empty
 * desktop, while LargePreviewScene turns what changed after each 10 ms step into timeline lines.
 * The scene tracks one window's captures in the journal, the controller's count of large
 * presentations, whether a large-preview window is chosen and whether the large panel is visible,
 * and it reports only the edges of each. At the end, tracking stops, the application quits and
 * Stage Manager returns to its earlier state.
 */
#include "demo/LargePreviewDemo.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/DemoRecords.h"
#include "demo/HoverRoadScene.h"
#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "sim/input/Person.h"

namespace demo {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vistrel::AppSettings;

namespace {

// Rounds to whole points: a rect at (220.4, 90) of 1200 by 800 reads "(220, 90) 1200 x 800".
std::string rectText(const cg::CGRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f) %.0f x %.0f", r.origin.x, r.origin.y,
                  r.size.width, r.size.height);
    return text;
}

// A window of the application's own in global points, origin at the top left.
cg::CGRect globalFrame(const platform::appkit::NSWindow& window) {
    // The first screen's height turns the bottom-left origin into a top-left one. With no screen,
    // the height is 0. Example: on a 900-point-high screen, a window at y 100 of height 300 gets a
    // top of 900 - 100 - 300 = 500.
    const auto screens = platform::appkit::NSScreen::screens();
    const double h = screens->empty() ? 0 : screens->front().frame().size.height;
    const cg::CGRect f = window.frame();
    return {{f.origin.x, h - f.origin.y - f.size.height}, f.size};
}

class LargePreviewScene : public HoverRoadScene {
  public:
    using HoverRoadScene::HoverRoadScene;

    // The window whose captures and presentations the report follows.
    void watch(std::optional<cg::CGWindowID> id) {
        // Starting the count at the journal's current total means only captures made after this
        // call are reported; an empty id sets the count to 0 and stops the capture lines.
        watched_ = id;
        captures_ = id ? capturesOf(*id) : 0;
    }
    void snapshot(const std::string& name) {
        const bool written = writeSnapshot(name);
        const auto& large = controller_->largePanel();
        const std::string state = large && large->isVisible()
                                      ? "large preview at alpha " + number(large->alphaValue())
                                      : "no large preview";
        // The line is added whether or not the picture was written, so every attempt appears in
        // the timeline.
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name + " (" + state +
             ")");
    }

  private:
    static std::string number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }
    // The window server's captures of the window (the card's requests and the large preview's
    // share them).
    int capturesOf(cg::CGWindowID id) const {
        // Walks the whole journal and adds 1 for each entry of either capture call that names this
        // window.
        int n = 0;
        for (const auto& e : world_.journal())
            n += (e.call == "CGSHWCaptureWindowList" || e.call == "CGWindowListCreateImage") &&
                 e.window == id;
        return n;
    }
    void observe() override {
        const auto& c = *controller_;
        // Reports only the step where currentApp becomes set; since shown_ then follows it, a show
        // after a hide is reported again.
        if (c.currentApp() && !shown_) line("the panel shows beside the tile");
        shown_ = c.currentApp() != nullptr;
        if (watched_) {
            const int now = capturesOf(*watched_);
            // One line per capture since the last step, so two captures within one 10 ms step give
            // two lines with the same stamp.
            for (int i = captures_; i < now; ++i)
                line("capture of window " + std::to_string(*watched_));
            captures_ = now;
        }
        const auto& large = c.largePanel();
        // largePresentations is compared as a counter: any change, even by several in one step,
        // yields a single line about the current large panel and window. The line reads "in place"
        // once alpha has reached 1, otherwise "fading in".
        if (c.largePresentations() != presentations_) {
            presentations_ = c.largePresentations();
            const auto& w = c.largePreviewWindow();
            line("large preview presented: window " + (w ? std::to_string(w->id()) : "?") +
                 ", its panel at " + rectText(globalFrame(*large)) + " over the window at " +
                 (w ? rectText(w->frame()) : "?") +
                 (large->alphaValue() >= 1 ? ", in place" : ", fading in"));
        }
        // Only the change from a chosen window to none is reported. "ordered out" comes
        // separately, when the panel's visibility drops, which can happen in a later step.
        const bool showing = c.largePreviewWindow().has_value();
        if (showing != showing_ && !showing) line("large preview fades out");
        showing_ = showing;
        const bool visible = large && large->isVisible();
        if (!visible && visible_) line("large panel ordered out");
        visible_ = visible;
    }

    std::optional<cg::CGWindowID> watched_;
    // The capture count already reported for watched_, advanced after each observe().
    int captures_ = 0;
    std::uint64_t presentations_ = 0;
    // The values seen at the last observe(), kept so that only changes produce lines.
    bool shown_ = false, showing_ = false, visible_ = false;
};

}  // namespace

SceneOutput largePreviewDemo(sim::World& world, const std::filesystem::path& out) {
    // lacks turns the whole scene into a skip; unwritten carries the scene's first unwritten
    // picture past the scene's lifetime.
    std::optional<std::string> lacks, unwritten;
    rt::DeterministicRuntime runtime;
    platform::foundation::NSUserDefaults defaults(sceneDefaultsFile("large-preview-demo.json"));
    AppSettings settings(defaults);
    settings.setShowFullSizePreview(true);
    char delay[32];
    // The heading shows the delay with one decimal, e.g. 0.5 reads "0.5".
    std::snprintf(delay, sizeof delay, "%.1f", settings.fullSizeDelay());
    std::string text =
        "Large preview, resting on a card of the hover panel (\"showFullSizePreview\" "
        "on, fullSizeDelay " +
        std::string(delay) +
        " s). The group waits in the strip, where its windows are captured tile-sized: the frame "
        "cache's frame is shown, and the recaptures, answered from the frame cache too, are "
        "skipped. The card asks for the window every 2 s, the large preview once a second:\n";
    // Saved so stopTrackingAndQuit can set Stage Manager back to how it was.
    const bool stageManagerWasOn = world.stageManager().enabled();
    world.stageManager().setEnabled(true);
    runtime.advance(1min);
    const pid_t atelier = world.launchApp({.name = "Atelier", .bundleID = "com.example.atelier"});
    const cg::CGWindowID moodboard = world.openWindow(
        atelier, {.title = "Moodboard", .frame = cg::CGRectMake(220, 90, 1200, 800)});
    world.openWindow(atelier, {.title = "Sketch 1", .frame = cg::CGRectMake(260, 140, 800, 600)});
    world.openWindow(atelier, {.title = "Palette", .frame = cg::CGRectMake(300, 120, 420, 640)});
    // The bootstrap: the library tracks, the generator exists, then the coordinator starts; the
    // group's application was in front once, so the generator prewarmed its frames.
    const auto front = world.frontmost();
    startTrackingAndPrewarm(world, runtime, atelier);

    const auto folder = out / "snapshots";
    std::error_code error;
    // The error_code overload is used, so a failure to create the folder does not throw.
    std::filesystem::create_directories(folder, error);
    {
        // The scene lives in its own block, so it and its coordinator are destroyed before
        // tracking stops and the application quits.
        LargePreviewScene scene(world, runtime, settings, folder);
        scene.start();
        // The person's waits go through scene.follow, so each rest advances virtual time in 10 ms
        // steps with observe() after each.
        sim::Person person(world, [&](rt::Duration d) { scene.follow(d); });
        const auto tile = tileOf(world, atelier);
        const auto& controller = scene.controller();
        if (!tile) {
            lacks = "the Stage Manager strip shows no tile for the scene's own group";
        } else {
            scene.line("pointer rests on the group's tile");
            person.rest(centre(tile->frame), 1s);
            const auto& panel = controller->panel();
            // If the 1 s rest on the tile did not make a current app, the card steps are skipped,
            // but the lines written so far still join the report.
            if (!panel || !controller->currentApp()) {
                scene.line("the panel did not show");
            } else {
                scene.watch(moodboard);
                // The panel's window number lets the person aim at the card by its identifier
                // inside that window rather than by a point.
                const auto number = static_cast<cg::CGWindowID>(panel->windowNumber());
                scene.line("pointer rests on the card of window " + std::to_string(moodboard) +
                           " (\"Moodboard\" at " + rectText(world.window(moodboard)->frame) + ")");
                person.rest(number, "card." + std::to_string(moodboard), 500ms);
                // 500 ms on the card and then 200 ms more pass before the first picture.
                scene.follow(200ms);
                scene.snapshot("large-preview-1-on-card.png");
                scene.follow(3s);
                // Off the card, onto the panel's header: the panel stays, the preview goes.
                const cg::CGRect p = globalFrame(*panel);
                scene.line("pointer moves off the card, onto the panel's header");
                // The horizontal centre, 12 points below the panel's top, in the top-left global
                // points that globalFrame gives.
                person.rest(cg::CGPoint{p.origin.x + p.size.width / 2, p.origin.y + 12}, 150ms);
                scene.snapshot("large-preview-2-off-card.png");
                scene.follow(2s);
                // Watching stops before the pointer leaves, so captures made while the window is
                // in front add no lines.
                scene.watch(std::nullopt);
                scene.line("pointer leaves the panel");
                person.rest(cg::CGPoint{700, 500}, 1s);
                // For comparison: the window itself, its application in front.
                world.activate(atelier);
                scene.follow(500ms);
                scene.snapshot("large-preview-3-the-window.png");
                // front was read before startTrackingAndPrewarm; if no application was frontmost
                // then, none is reactivated.
                if (front) world.activate(*front);
                scene.follow(500ms);
            }
            // The scene's timeline joins the report only when a tile existed; otherwise the scene
            // becomes a skip.
            text += scene.text;
        }
        unwritten = scene.unwritten;
    }
    stopTrackingAndQuit(world, runtime, atelier, stageManagerWasOn);
    // Cleanup runs before the skip is returned, so a skipped scene still stops tracking and quits
    // the application.
    if (lacks) return skipped(*lacks);
    return {text, unwritten};
}

}  // namespace demo
