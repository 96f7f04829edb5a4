/*
 * Runs the card-actions scene on a deterministic runtime of its own: it hides Stage Manager, opens
 * three windows of one application and one of another, starts window tracking, then drives a
 * preview panel through a scripted person. ActionsScene owns the panel controller, a ToldLibrary
 * that reports each window read, and a sim::Person whose waits step the runtime. Every millisecond
 * of virtual time it reads the world's journal from where it last stopped and turns the calls it
 * cares about into time-stamped report lines. Snapshots are written between actions, and the first
 * failed write is handed back with the report.
 */
#include "demo/CardActionsDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/PreviewPanelController.h"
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
#include "sim/input/Person.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vistrel::AppSettings;

namespace {

// Rounds to a whole number with printf's "%.0f", so a frame origin of 639.6 reads "640" in the
// report.
std::string whole(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The process's window library, each read of an application's windows told first: the panel's
// refreshes read through it.
class ToldLibrary final : public vistrel::WindowLibrary {
  public:
    // The callback runs before each windows() read is forwarded to the process's shared library;
    // refreshPreviews() forwards without telling.
    explicit ToldLibrary(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef app) override {
        onRead_();
        auto records = co_await vistrel::vexiloWindowLibrary()->windows(std::move(app));
        co_return records;
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef app) override {
        co_await vistrel::vexiloWindowLibrary()->refreshPreviews(std::move(app));
    }

  private:
    std::function<void()> onRead_;
};

class ActionsScene {
  public:
    // start_ is the origin of every report time, and seen_ skips journal entries written before
    // the scene existed, so only the scene's own calls are reported.
    ActionsScene(sim::World& world, rt::DeterministicRuntime& runtime, AppSettings& settings,
                 std::filesystem::path folder)
        : world_(world),
          runtime_(runtime),
          settings_(settings),
          folder_(std::move(folder)),
          start_(runtime.now()),
          seen_(world.journal().size()) {}
    // Copying is deleted because person_ and library_ hold lambdas that capture this; a copy would
    // report into the original.
    ActionsScene(const ActionsScene&) = delete;
    ActionsScene& operator=(const ActionsScene&) = delete;
    // Hiding the panel and draining the runtime here lets the hide's scheduled work finish while
    // the world and runtime the scene refers to are still alive.
    ~ActionsScene() {
        controller_->hide();
        runtime_.runUntilIdle();
    }

    void name(cg::CGWindowID id, std::string title) { titles_[id] = std::move(title); }
    void show(pid_t pid, const std::vector<cg::CGWindowID>& ids, cg::CGRect tile) {
        // windowRecordOf is passed true only for the first id, when records is still empty.
        std::vector<vistrel::WindowInfo> records;
        for (auto id : ids) records.push_back(windowRecordOf(world_, id, records.empty()));
        controller_->show(
            appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid),
            std::move(records), std::nullopt, tile);
        line("the panel shows " + std::to_string(ids.size()) + " cards beside the tile at (" +
             whole(tile.origin.x) + ", " + whole(tile.origin.y) + ")");
        wait(0s);
    }
    // Lets `span` of virtual time pass in steps of a millisecond, telling what happened.
    void wait(rt::Duration span) {
        stepObserving(runtime_, span, 1ms, [this] { observe(); });
    }
    // The pointer rests on the card of `id`; the card's hover hands its window over to the
    // controller, for the swipes.
    void restOnCard(cg::CGWindowID id, rt::Duration duration) {
        // A false return from rest means the panel has no view tagged for this card, so nothing is
        // hovered and the miss is reported instead.
        if (!person_.rest(panelNumber(), card(id), duration)) {
            line("(no card for " + title(id) + ")");
            return;
        }
        line("the pointer rests on the card of " + title(id));
    }
    void swipe(cg::CGWindowID id, sim::SwipeDirection direction, double distance) {
        // An upward swipe is reported as a negative sum, so up 120 reads "-120 points (the content
        // pushed up)".
        const double sum = direction == sim::SwipeDirection::up ? -distance : distance;
        line("a two-finger swipe on the trackpad over the card of " + title(id) +
             ", its vertical deltas summing to " + whole(sum) + " points (the content pushed " +
             (sum < 0 ? "up)" : "down)"));
        person_.swipe(panelNumber(), card(id), direction, distance);
    }
    // Rests on the card until its buttons show, then presses one.
    void press(cg::CGWindowID id, const std::string& button) {
        // The 300 ms rest comes first because the buttons are only reachable once the card has
        // been hovered; the button is then clicked by its tag "controlButton.<name>".
        restOnCard(id, 300ms);
        line("the " + button + " button of the card of " + title(id) + " is pressed");
        person_.click(panelNumber(), "controlButton." + button);
    }
    // Moves the pointer onto the header so that the next restOnCard enters the card afresh.
    void pointerOff() { person_.rest(panelNumber(), "panel.header", 200ms); }

    void snapshot(const std::string& name) {
        // A panel that was ordered out has let its view go.
        if (const auto& panel = controller_->panel(); panel && panel->contentView())
            panel->contentView()->host().rebuildIfNeeded();
        sim::DesktopPictureOptions options;
        options.pointer = world_.input().pointer();
        const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
        // Only the first failed path is kept; later failures still appear in the report line but
        // do not replace it.
        if (!written && !unwritten) unwritten = "cannot write " + (folder_ / name).string();
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name + " (" + cards() +
             ")");
    }

    // The report collected so far, one stamped line per event.
    std::string text;
    std::optional<std::string> unwritten;  // the first picture that could not be written

  private:
    cg::CGWindowID panelNumber() const {
        // Assumes the controller has a panel; every caller runs after show().
        return static_cast<cg::CGWindowID>(controller_->panel()->windowNumber());
    }
    static std::string card(cg::CGWindowID id) { return "card." + std::to_string(id); }
    std::string title(std::optional<cg::CGWindowID> id) const {
        // Windows not given a title through name() are reported as "another window".
        const auto found = id ? titles_.find(*id) : titles_.end();
        return found == titles_.end() ? "another window" : "\"" + found->second + "\"";
    }
    bool ours(std::optional<cg::CGWindowID> id) const { return id && titles_.contains(*id); }

    // The calls the machine saw since the last look, and what the panel shows after a refresh.
    void observe() {
        // Walks only the entries added since the last call; describe() returns an empty string for
        // calls the report ignores, and those are skipped.
        const auto journal = world_.journal();
        for (; seen_ < journal.size(); ++seen_) {
            const std::string what = describe(journal[seen_]);
            if (!what.empty()) line(what);
        }
        const std::string signature = controller_->lastAppliedSignature();
        // A refresh is reported once: after ToldLibrary has seen a read (reading_) and the
        // controller's applied signature then changes while it still has an application.
        if (reading_ && signature != signature_ && controller_->currentApp()) {
            line("refresh applied: " + cards());
            reading_ = false;
        }
        // The signature is recorded on every step, so a change is measured against the previous
        // millisecond, not against the last read.
        signature_ = signature;
    }
    std::string describe(const sim::JournalEntry& e) const {
        // Any nonzero result marks the call as refused.
        const std::string refused = e.result == 0 ? "" : " (refused)";
        if (e.call == "AXUIElementSetAttributeValue" && e.element == "window" && ours(e.window))
            return "accessibility write: " + e.name + " of " + title(e.window) + refused +
                   stateOf(*e.window, e.name);
        if (e.call == "AXUIElementPerformAction" && e.element == "AXCloseButton")
            return "accessibility: the close button of " + title(e.window) + " pressed" + refused +
                   (world_.window(*e.window) ? "" : ", the window is gone");
        if (e.call == "GetProcessForPID")
            return "process serial number of " + processName(e.pid) +
                   (e.result == 0 ? "" : ": not found");
        if (e.call == "_SLPSSetFrontProcessWithOptions")
            return "front-process call (" + e.name + "): " + processName(e.pid) + " in front";
        if ((e.call == "CGSHWCaptureWindowList" || e.call == "CGWindowListCreateImage" ||
             e.call == "captureImage") &&
            ours(e.window))
            return "capture of " + title(e.window) + " (" + e.call + ")";
        return "";
    }
    // Gives a suffix only for minimised state, position and size; any other attribute, or a window
    // no longer in the world, adds nothing.
    std::string stateOf(cg::CGWindowID id, const std::string& attribute) const {
        const auto w = world_.window(id);
        if (!w) return "";
        if (attribute == "AXMinimized") return w->minimized ? ": minimised" : ": restored";
        if (attribute == "AXPosition")
            return ": at (" + whole(w->frame.origin.x) + ", " + whole(w->frame.origin.y) + ")";
        if (attribute == "AXSize")
            return ": " + whole(w->frame.size.width) + " x " + whole(w->frame.size.height);
        return "";
    }
    std::string processName(pid_t pid) const {
        const auto process = world_.process(pid);
        return process ? process->name : "process " + std::to_string(pid);
    }
    // The count is the controller's stable order, while the listed titles are only those whose
    // card views the inspector finds, so the two can differ, for instance while a closed window's
    // card is still present.
    std::string cards() const {
        const auto& panel = controller_->panel();
        if (!panel || !panel->isVisible()) return "no panel";
        platform::ui::Inspector inspector(panel->contentView()->host());
        std::string out;
        for (auto id : controller_->stableWindowOrder()) {
            const auto found = inspector.find(card(id));
            if (!found) continue;
            if (!out.empty()) out += ", ";
            out += title(id);
            if (found->find("card.badge")) out += " dimmed with the badge";
        }
        return std::to_string(controller_->stableWindowOrder().size()) + " cards: " + out;
    }
    // Times are measured from the scene's start, not the runtime's origin.
    void line(const std::string& what) { text += stampedLine(runtime_.now() - start_, what); }

    sim::World& world_;
    rt::DeterministicRuntime& runtime_;
    AppSettings& settings_;
    std::filesystem::path folder_;
    rt::Instant start_;
    // Index into the world's journal of the next entry to describe.
    std::size_t seen_;
    std::map<cg::CGWindowID, std::string> titles_;
    // Set by the library callback, cleared once observe() sees the refreshed cards applied.
    bool reading_ = false;
    std::string signature_;
    // Declared after world_ so it is built from an initialised reference; its waits step the
    // runtime and observe, so every action the person takes is reported.
    sim::Person person_{world_, [this](rt::Duration d) { wait(d); }};
    std::shared_ptr<ToldLibrary> library_ = std::make_shared<ToldLibrary>([this] {
        line("refresh: the application's windows are read again");
        reading_ = true;
    });
    // Declared after settings_ and library_, which it uses; member order here is construction
    // order.
    std::shared_ptr<vistrel::PreviewPanelController> controller_ =
        vistrel::PreviewPanelController::create(settings_, {.library = library_});
};

}  // namespace

SceneOutput cardActionsDemo(sim::World& world, const std::filesystem::path& out) {
    rt::DeterministicRuntime runtime;
    // The scene reads and writes its settings through a defaults file of its own.
    platform::foundation::NSUserDefaults defaults(sceneDefaultsFile("card-actions-demo.json"));
    AppSettings settings(defaults);
    std::string text = "Card actions, by a person at the trackpad and the cards' buttons:\n";
    // The previous Stage Manager state is restored at the end.
    const bool stageManagerWasOn = world.stageManager().enabled();
    world.stageManager().setEnabled(false);
    runtime.advance(1min);  // Stage Manager's cached state is read again
    const pid_t atelier = world.launchApp({.name = "Atelier", .bundleID = "com.example.atelier"});
    const pid_t ledger = world.launchApp({.name = "Ledger", .bundleID = "com.example.ledger"});
    const std::vector<std::pair<std::string, cg::CGRect>> windowFrames = {
        {"Moodboard", cg::CGRectMake(640, 90, 760, 500)},
        {"Sketch 1", cg::CGRectMake(820, 330, 600, 420)},
        {"Palette", cg::CGRectMake(1160, 180, 300, 520)},
    };
    std::vector<cg::CGWindowID> windows;
    for (const auto& [title, frame] : windowFrames)
        windows.push_back(world.openWindow(atelier, {.title = title, .frame = frame}));
    world.openWindow(ledger, {.title = "Accounts", .frame = cg::CGRectMake(80, 560, 520, 340)});
    // Ledger is made active so that Atelier's windows are shown while another application is in
    // front.
    world.activate(ledger);
    // The bootstrap: the library tracks and the generator exists before the panel shows.
    runtime.runUntilIdle();
    vexilo::Vexilo::shared()->start();
    runtime.advance(2s);
    (void)vistrel::ThumbnailGenerator::shared();

    const auto folder = out / "snapshots";
    std::error_code error;
    // The error_code form does not throw; a folder that cannot be made shows up as unwritten
    // snapshots instead.
    std::filesystem::create_directories(folder, error);
    std::optional<std::string> unwritten;
    {
        ActionsScene scene(world, runtime, settings, folder);
        for (std::size_t i = 0; i < windows.size(); ++i)
            scene.name(windows[i], windowFrames[i].first);
        const cg::CGWindowID moodboard = windows[0], sketch = windows[1], palette = windows[2];
        // The tile rectangle is where the panel is placed beside; its origin (8, 300) appears in
        // the report.
        scene.show(atelier, windows, cg::CGRectMake(8, 300, 140, 100));
        scene.wait(500ms);
        scene.snapshot("actions-0-panel.png");

        // A swipe whose deltas sum below -30 minimises the window under the pointer.
        scene.restOnCard(sketch, 300ms);
        scene.swipe(sketch, sim::SwipeDirection::up, 120);
        scene.wait(1600ms);
        scene.snapshot("actions-1-swipe-minimised.png");

        // The card hands its refreshed window over when the pointer comes back onto it; a sum
        // above 30 restores the window and brings the application in front before back.
        scene.pointerOff();
        scene.restOnCard(sketch, 300ms);
        scene.swipe(sketch, sim::SwipeDirection::down, 120);
        scene.wait(1600ms);
        scene.snapshot("actions-2-swipe-restored.png");

        scene.press(moodboard, "zoom");
        scene.wait(1600ms);
        scene.snapshot("actions-3-zoomed.png");
        scene.press(moodboard, "zoom");
        scene.wait(1600ms);
        scene.snapshot("actions-4-zoomed-back.png");

        scene.press(palette, "minimize");
        scene.wait(1600ms);
        scene.press(palette, "close");
        scene.wait(1600ms);
        scene.snapshot("actions-5-closed-minimised.png");
        text += scene.text;
        unwritten = scene.unwritten;
    }
    // Tracking is stopped before the applications quit, then the runtime is drained so that their
    // teardown completes before returning.
    vexilo::Vexilo::shared()->stop();
    world.quit(atelier);
    world.quit(ledger);
    world.stageManager().setEnabled(stageManagerWasOn);
    runtime.runUntilIdle();
    return {text, unwritten};
}

}  // namespace demo
