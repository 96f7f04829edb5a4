/*
 * Launches an application with five windows, shows the card panel of its Stage Manager group
 * beside the group's tile, and steps virtual time to record which cards ask for images and what
 * each then shows. `PanelScene` holds the one panel on show, its window ids in panel order, and
 * cursors into the world's journal and capture list, so each look reports only requests made since
 * the previous one. `panelDemo` walks the panel through the front and strip positions, every
 * theme, every control-button style with the pointer on a card, three window states and a
 * right-hand strip. It then restores Stage Manager and quits the application. Each report line
 * carries the virtual time since the scene began.
 */
#include "demo/PanelDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/stage/ThumbnailGenerator.h"
#include "demo/DecorationSheet.h"
#include "demo/DemoRecords.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/capture/Capture.h"
#include "sim/input/Input.h"
#include "sim/input/Person.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace ui = platform::ui;
using namespace std::chrono_literals;
using vistrel::AppSettings;
using vistrel::WindowInfo;

namespace {

// Prints one decimal and drops a trailing ".0": 120.0 gives "120" and 120.5 stays "120.5".
std::string pointsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s = text;
    if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.resize(s.size() - 2);
    return s;
}

// Keeps at most one panel on show; `show` hides the previous one and the destructor hides the
// last.
class PanelScene {
  public:
    PanelScene(sim::World& world, rt::DeterministicRuntime& runtime, AppSettings& settings,
               std::filesystem::path folder)
        : world_(world),
          runtime_(runtime),
          settings_(settings),
          folder_(std::move(folder)),
          start_(runtime.now()) {}
    ~PanelScene() { hide(); }

    // `ids_` takes the order of `windows`, which `observe` later uses to sort its lines.
    void show(const std::string& label, pid_t pid, const std::vector<WindowInfo>& windows,
              cg::CGRect tile) {
        hide();
        auto app = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
        shown_ = showCardPanel(app, windows, tile, settings_);
        ids_.clear();
        for (const auto& w : windows) ids_.push_back(w.id());
        (void)newAskers();  // the captures made so far are not this panel's answers
        // The panel's frame is logged beside the tile's origin, so the report shows where the
        // panel was placed relative to its tile.
        const cg::CGRect f = shown_->panel->frame();
        line("panel " + label + ": size " + pointsText(f.size.width) + " x " +
             pointsText(f.size.height) + " at (" + pointsText(f.origin.x) + ", " +
             pointsText(f.origin.y) + ") beside the tile at (" + pointsText(tile.origin.x) + ", " +
             pointsText(tile.origin.y) + ")");
    }
    void hide() {
        if (shown_) shown_->panel->orderOut();
        shown_.reset();
    }

    // Lets `span` of virtual time pass in steps of a millisecond, telling each card's requests
    // and what it shows after each answer (the machine answers at once).
    void follow(rt::Duration span) {
        stepObserving(runtime_, span, 1ms, [this] { observe(); });
    }
    // The pointer rests on the card of `id` through the machine's input dispatcher, as a
    // person's would; false when the panel shows no such card.
    bool restOnCard(cg::CGWindowID id) {
        // The target is the view identified as "card.<id>" inside the panel's window. `pointer_`
        // is read back from the machine, so pictures draw the pointer where the dispatcher put it.
        const bool rested = person_.rest(static_cast<cg::CGWindowID>(shown_->panel->windowNumber()),
                                         "card." + std::to_string(id), 0s);
        pointer_ = world_.input().pointer();
        return rested;
    }
    void restAt(cg::CGPoint point) {
        // The point is taken as given and becomes the pointer drawn in later pictures.
        person_.rest(point, 0s);
        pointer_ = point;
    }

    void snapshot(const std::string& name) {
        // Rebuilds the panel's views first so the picture shows the latest settings; each strip
        // tile's frame and windows go into the picture's options.
        if (shown_) shown_->content->host().rebuildIfNeeded();
        sim::DesktopPictureOptions options;
        options.pointer = pointer_;
        for (const auto& tile : world_.stageManager().tiles())
            options.strip.push_back({tile.frame, tile.windows});
        const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
        // Only the first failure is kept, while the report line says for every picture whether it
        // was written.
        if (!written && !unwritten) unwritten = "cannot write " + (folder_ / name).string();
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name);
    }

    std::string text;
    std::optional<std::string> unwritten;  // the first picture that could not be written

  private:
    // The cards that asked for an image since the last look: the window server's captures and
    // the screen-capture framework's.
    std::vector<cg::CGWindowID> newAskers() {
        // `asked` keeps only ids of this panel's cards, each once, in the order of their first
        // request.
        std::vector<cg::CGWindowID> askers;
        const auto asked = [&](cg::CGWindowID id) {
            if (std::ranges::find(ids_, id) != ids_.end() &&
                std::ranges::find(askers, id) == askers.end())
                askers.push_back(id);
        };
        const auto journal = world_.journal();
        journalSeen_ = std::min(journalSeen_, journal.size());  // a cleared journal starts anew
        // Reads only journal entries past the cursor: with 10 entries and `journalSeen_` at 7,
        // entries 7 to 9 are read and the cursor ends at 10. Only window-server capture calls
        // naming a window count.
        for (; journalSeen_ < journal.size(); ++journalSeen_) {
            const auto& e = journal[journalSeen_];
            if (e.call == "CGSHWCaptureWindowList" && e.window) asked(*e.window);
        }
        const auto captures = world_.capture().singleWindowCaptures();
        // The same cursor rule applies to the capture framework's single-window captures, clamped
        // if the list got shorter.
        capturesSeen_ = std::min(capturesSeen_, captures.size());
        for (; capturesSeen_ < captures.size(); ++capturesSeen_)
            asked(captures[capturesSeen_].windowID);
        return askers;
    }
    // After each step: what each card that asked shows now.
    void observe() {
        // The cursors advance even when no panel is shown, so requests made then are never
        // reported later.
        auto askers = newAskers();
        if (askers.empty() || !shown_) return;
        // In the panel's order.
        std::ranges::sort(askers, {}, [this](cg::CGWindowID id) {
            // Sorts by each id's index in `ids_`; every asker is in `ids_`, because `asked`
            // filtered on it.
            return std::ranges::find(ids_, id) - ids_.begin();
        });
        // Rebuilt so each card's content reflects the answers delivered during this step.
        shown_->content->host().rebuildIfNeeded();
        for (cg::CGWindowID id : askers)
            line("card " + std::to_string(id) + ": request; shows " + contentOf(id));
    }
    std::string contentOf(cg::CGWindowID id) {
        // The card is found by its identifier in the rebuilt view tree; a missing card reads
        // "nothing".
        const auto card = ui::Inspector(shown_->content->host()).find("card." + std::to_string(id));
        return card ? cardShows(*card) : "nothing";
    }
    // Stamps each line with the virtual time elapsed since the scene was constructed.
    void line(const std::string& what) { text += stampedLine(runtime_.now() - start_, what); }

    sim::World& world_;
    rt::DeterministicRuntime& runtime_;
    AppSettings& settings_;
    std::filesystem::path folder_;
    rt::Instant start_;
    std::optional<CardPanel> shown_;
    std::vector<cg::CGWindowID> ids_;
    std::size_t journalSeen_ = 0, capturesSeen_ = 0;
    std::optional<cg::CGPoint> pointer_;
    // Declared after `world_` and `runtime_`, so both are already initialised when `person_` is
    // built from them.
    sim::Person person_{world_, runtime_};  // the pointer's hand
};

// The third argument is true only for the first id, since `out` is empty only then; the fourth is
// always false here.
std::vector<WindowInfo> recordsOf(sim::World& world, const std::vector<cg::CGWindowID>& ids) {
    std::vector<WindowInfo> out;
    for (cg::CGWindowID id : ids) out.push_back(windowRecordOf(world, id, out.empty(), false));
    return out;
}

}  // namespace

// Stage Manager's prior state is saved so that every exit path, the skip included, puts it back.
SceneOutput panelDemo(sim::World& world, const std::filesystem::path& out) {
    rt::DeterministicRuntime runtime;
    platform::foundation::NSUserDefaults defaults(sceneDefaultsFile("panel-demo.json"));
    AppSettings settings(defaults);
    std::string text = "Preview panel of a Stage Manager group:\n";
    const bool stageManagerWasOn = world.stageManager().enabled();
    world.stageManager().setEnabled(true);
    runtime.advance(1min);  // Stage Manager's cached state is read again
    // A group of the scene's own, so that the panel shows a full grid whatever the scenario's
    // desktop holds: five windows of assorted proportions, behind the frontmost application.
    const pid_t atelier = world.launchApp({.name = "Atelier", .bundleID = "com.example.atelier"});
    const std::pair<const char*, cg::CGRect> atelierWindows[] = {
        {"Moodboard", cg::CGRectMake(220, 90, 1200, 800)},
        {"Sketch 1", cg::CGRectMake(260, 140, 800, 600)},
        {"Palette", cg::CGRectMake(300, 120, 420, 640)},
        {"Notes on light and colour for the spring collection", cg::CGRectMake(340, 160, 900, 560)},
        {"Export", cg::CGRectMake(380, 200, 640, 420)},
    };
    // Opens the five windows at staggered, differently proportioned frames.
    for (const auto& [title, frame] : atelierWindows)
        world.openWindow(atelier, {.title = std::string(title), .frame = frame});
    std::optional<sim::StageTile> group = tileOf(world, atelier);
    // Lists every tile in the strip, not only the group's, so a skipped run still shows what the
    // strip held.
    for (const auto& tile : world.stageManager().tiles()) {
        const auto process = world.process(tile.application);
        text += "  tile at (" + pointsText(tile.frame.origin.x) + ", " +
                pointsText(tile.frame.origin.y) + "): " + (process ? process->name : "?") + ", " +
                counted(tile.windows.size(), "window", "windows") + "\n";
    }
    // Undoes the launch and the Stage Manager change before skipping, leaving the machine as
    // found.
    if (!group) {
        world.quit(atelier);
        world.stageManager().setEnabled(stageManagerWasOn);
        return skipped("the Stage Manager strip shows no tile for the scene's own group");
    }
    const pid_t pid = group->application;
    const std::vector<cg::CGWindowID> ids = group->windows;
    // The frontmost application is remembered so it can be brought back after the group is
    // activated.
    const auto front = world.frontmost();
    const auto folder = out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    PanelScene scene(world, runtime, settings, folder);

    // In front first: the cards' captures are full size, and the frame cache keeps them.
    world.activate(pid);
    // `group->frame` is the tile's frame as read before activation.
    scene.show("of its application brought to the front", pid, recordsOf(world, ids), group->frame);
    scene.follow(500ms);
    if (front) world.activate(*front);
    // After reactivating the previous front application the tile is looked up again, falling back
    // to the first tile's value if none is found.
    const auto tile = tileOf(world, pid).value_or(*group);
    scene.show("of the group back in the strip", pid, recordsOf(world, ids), tile.frame);
    scene.follow(2500ms);
    // Each theme gets 200 ms for the cards to redraw, then a picture named by the theme's raw
    // value; the theme is reset to system afterwards.
    for (auto theme : AppSettings::allPanelThemes) {
        settings.setPanelTheme(theme);
        scene.follow(200ms);
        scene.snapshot("panel-theme-" + std::string(AppSettings::rawValue(theme)) + ".png");
    }
    settings.setPanelTheme(vistrel::PanelTheme::system);

    // For each style the pointer rests on the first card for 400 ms before the picture. It then
    // moves 4 points in from the tile's left edge and 200 beyond its height, so the next style
    // starts unhovered.
    for (auto style : AppSettings::allControlButtonStyles) {
        settings.setControlButtonStyle(style);
        scene.follow(100ms);
        scene.restOnCard(ids.front());
        scene.follow(400ms);
        scene.snapshot("panel-hover-" + std::string(AppSettings::rawValue(style)) + ".png");
        scene.restAt({tile.frame.origin.x + 4, tile.frame.origin.y + tile.frame.size.height + 200});
    }
    settings.setControlButtonStyle(vistrel::WindowControlButtonStyle::classic);

    // A minimised window, one on another Space and one held off stage with nothing cached.
    if (ids.size() >= 3) {
        const auto spaces = world.window(ids[1])->spaces;
        world.minimize(ids[0]);
        const auto elsewhere = world.windowServer().addSpace({});
        world.windowServer().setWindowSpaces(ids[1], {elsewhere});
        // Evicting the third window's cached frame leaves its card nothing to show until its
        // request is answered.
        vistrel::ThumbnailGenerator::shared()->frameCache().evictWindow(ids[2]);
        const std::vector<WindowInfo> states = {windowRecordOf(world, ids[0], false, false),
                                                windowRecordOf(world, ids[1], false, true),
                                                windowRecordOf(world, ids[2], true, false)};
        scene.show("with a minimised window, one on another Space and one off stage", pid, states,
                   tile.frame);
        // Two pictures, 100 ms and 600 ms after the panel appears, catch the cards before and
        // after their answers.
        scene.follow(100ms);
        scene.snapshot("panel-states-1.png");
        scene.follow(500ms);
        scene.snapshot("panel-states-2.png");
        // Undoes the minimise and the Space move, then reactivates the previous front application.
        world.restore(ids[0]);
        world.windowServer().setWindowSpaces(ids[1], spaces);
        if (front) world.activate(*front);
    }

    // Moving the strip moves the tiles, so the group's tile is looked up again; if none is found,
    // this step is skipped.
    world.stageManager().setStripSide(sim::StripSide::right);
    if (const auto right = tileOf(world, pid)) {
        scene.show("beside a tile on the right edge", pid, recordsOf(world, right->windows),
                   right->frame);
        scene.follow(500ms);
        scene.snapshot("panel-right-edge.png");
    }
    // The strip goes back to the left side before the panel is hidden and the application quits.
    world.stageManager().setStripSide(sim::StripSide::left);
    scene.hide();
    world.quit(atelier);
    world.stageManager().setEnabled(stageManagerWasOn);
    // The report is the tile list followed by the scene's stamped lines, with the first unwritten
    // picture as the error.
    return {text + scene.text, scene.unwritten};
}

}  // namespace demo
