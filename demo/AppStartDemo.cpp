#include "demo/AppStartDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/VistrelApp.h"
#include "app/stage/StageMouseMonitor.h"
#include "demo/DemoRecords.h"
#include "demo/PanelVerdict.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/application/Application.h"
#include "sim/input/Input.h"
#include "sim/input/Person.h"
#include "sim/permissions/Permissions.h"
#include "sim/systemsettings/SystemSettings.h"
#include "sim/windowserver/OwnWindows.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace events = platform::appkit::events;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The onboarding's step as its title shows it.
struct StepTitle {
    const char* title;
    const char* step;
};
constexpr StepTitle kStepTitles[] = {
    {"Welcome to Vistrel 2", "welcome"},
    {"Accessibility Access", "accessibility, asking for the grant"},
    {"Accessibility Granted", "accessibility, granted"},
    {"Screen Recording Access", "screen recording, asking for the grant"},
    {"Screen Recording Granted", "screen recording, granted"},
};

// What the onboarding window shows, as the person sees it.
struct OnboardingLook {
    bool open = false;
    std::string step;
    bool checking = false;  // the Screen Recording button reads "Checking…"
    int level = 0;
    bool forward = false;  // at the floating level, key, and this application in front
    friend bool operator==(const OnboardingLook&, const OnboardingLook&) = default;
};

// The application as the scenes watch it: after each job of the main thread and after each of
// the person's steps, whatever changed becomes a line of the timeline with its virtual time.
class StartStory {
  public:
    StartStory(sim::World& world, rt::DeterministicRuntime& runtime, std::filesystem::path folder)
        : world_(world), runtime_(runtime), folder_(std::move(folder)) {
        world_.setOwnApplication(own_);
    }
    ~StartStory() { runtime_.observeMainJobs({}); }
    StartStory(const StartStory&) = delete;
    StartStory& operator=(const StartStory&) = delete;

    // From now on times count from here and every main-thread job is followed.
    void begin() {
        start_ = runtime_.now();
        world_.clearJournal();  // the calls before are not the story's
        runtime_.observeMainJobs([this](std::chrono::nanoseconds) { observe(); });
    }
    void line(const std::string& what) {
        flushChecks();
        write(what);
    }
    pid_t own() const { return own_; }
    std::shared_ptr<vistrel::AppDelegate> delegate() const {
        return std::dynamic_pointer_cast<vistrel::AppDelegate>(
            appkit::NSApplication::shared().delegate());
    }

    // The system's own dialogs, told as they come and go.
    void watch(const sim::SystemSettings& system) { system_ = &system; }

    void observe() {
        observeJournal();
        observeSystem();
        observeApplication();
        observeOnboarding();
        observePanel();
    }

    // Lets `span` of virtual time pass; what happens meanwhile is told as it happens.
    void wait(rt::Duration span) {
        runtime_.advance(span);
        observe();
    }
    // Lets time pass until `done`, at most `limit`; whether it came.
    bool waitUntil(const std::function<bool()>& done, rt::Duration limit) {
        const bool came = runtime_.runUntil(done, limit);
        observe();
        return came;
    }

    bool shows(const std::string& label) {
        auto* host = onboardingHost();
        return host && platform::ui::Inspector(*host).findText(label).has_value();
    }
    // The person moves the pointer onto the text in the onboarding window and clicks.
    bool press(const std::string& label) {
        auto* host = onboardingHost();
        const auto found = host ? platform::ui::Inspector(*host).findText(label) : std::nullopt;
        const auto d = delegate();
        const auto window = d && d->onboardingWindow()
                                ? static_cast<cg::CGWindowID>(d->onboardingWindow()->windowNumber())
                                : cg::CGWindowID{0};
        const auto local = found ? found->frame() : cg::CGRect{};
        const auto at = person_.globalPoint(window, {local.origin.x + local.size.width / 2,
                                                     local.origin.y + local.size.height / 2});
        if (!found || !at) {
            failure = "\"" + label + "\" is not on screen";
            line("(" + *failure + ")");
            return false;
        }
        line("the person presses \"" + label + "\"");
        pointer_ = *at;
        person_.rest(*pointer_, 0ms);
        person_.click();
        observe();
        return true;
    }
    // The person rests the pointer on the strip's tile of `pid` until the panel shows. A panel
    // that does not show is a fault unless the desktop offers no window of the group that the
    // panel could show (then the story lacks it).
    bool restOnTileOf(pid_t pid, const std::string& name) {
        const auto tile = tileOf(world_, pid);
        if (!tile) {
            failure = "no tile of " + name;
            line("(" + *failure + ")");
            return false;
        }
        line("the pointer rests on the tile of " + name);
        pointer_ = cg::centre(tile->frame);
        person_.rest(*pointer_, 0ms);
        observe();
        if (waitUntil([this] { return panelShown(); }, 2s)) return true;
        if (auto missing = whatAGroupLacks(runtime_, pid, tile->frame, tile->windows)) {
            lacks = std::move(missing);
        } else {
            failure = "no panel beside the tile of " + name;
        }
        return false;
    }
    // Which cards of the shown panel are real images and which placeholders.
    void tellCards() {
        const auto d = delegate();
        if (!d || !d->coordinator()) return;
        line("the panel's cards: " + panelCards(world_, *d->coordinator()->panel()));
    }
    void movePointer(cg::CGPoint point, const std::string& where) {
        line("the pointer moves " + where);
        pointer_ = point;
        person_.rest(point, 0ms);
        observe();
    }

    // The desktop as it looks now, to <folder>/<name>.
    void snapshot(const std::string& name) {
        if (auto* host = onboardingHost()) host->rebuildIfNeeded();
        if (const auto d = delegate(); d && d->coordinator() && d->coordinator()->panel()->panel())
            d->coordinator()->panel()->panel()->contentView()->host().rebuildIfNeeded();
        sim::DesktopPictureOptions options;
        options.pointer = pointer_;
        for (const auto& tile : world_.stageManager().tiles())
            options.strip.push_back({tile.frame, tile.windows});
        const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
        if (!written && !failure) failure = "cannot write " + (folder_ / name).string();
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name);
    }

    // The scene's answer: failed, skipped for what the desktop lacks, or its text.
    SceneOutput output() const {
        if (lacks && !failure) return skipped(*lacks);
        return {text, failure};
    }

    std::string text;
    std::optional<std::string> failure;
    std::optional<std::string> lacks;  // what the desktop lacks for the story

  private:
    // The grant checks of one moment make one line, also when their answers come in several
    // jobs (the content probe answers on a queue of its own).
    void flushChecks() {
        if (checks_.empty()) return;
        write(checksAt_, "grant check: " + std::exchange(checks_, {}));
    }
    void write(const std::string& what) { write(runtime_.now(), what); }
    void write(rt::Instant at, const std::string& what) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "  +%.3f s  ",
                      std::chrono::duration<double>(at - start_).count());
        text += stamp + what + "\n";
    }
    platform::ui::ViewHost* onboardingHost() const {
        const auto d = delegate();
        const auto& window = d ? d->onboardingWindow() : nullptr;
        if (!window || !window->contentView()) return nullptr;
        auto& host = window->contentView()->host();
        host.rebuildIfNeeded();
        return &host;
    }
    bool panelShown() const {
        const auto d = delegate();
        return d && d->coordinator() && d->coordinator()->panel()->currentApp() != nullptr;
    }
    std::string processName(std::optional<pid_t> pid) const {
        if (!pid) return "nobody";
        for (const auto& process : world_.processes())
            if (process.pid == *pid) return process.name;
        return "pid " + std::to_string(*pid);
    }

    // The platform calls that check or ask for a grant, one line for those of one moment. Each
    // call is read once: the journal is emptied after each look (nothing else in these scenes
    // reads it), so that a desktop whose discovery makes millions of calls is neither copied
    // at every main-thread job nor kept whole.
    void observeJournal() {
        const auto journal = world_.journal();
        world_.clearJournal();
        for (const auto& e : journal) {
            const std::string answer = e.result ? "yes" : "no";
            std::string check;
            if (e.call == "AXIsProcessTrusted") {
                check = e.name == "prompt" ? "Accessibility with the prompt " + answer
                                           : "Accessibility " + answer;
            } else if (e.call == "CGPreflightScreenCaptureAccess") {
                check = "Screen Recording (preflight) " + answer;
            } else if (e.call == "CGRequestScreenCaptureAccess") {
                check = "Screen Recording asked for " + answer;
            } else if (e.call == "getShareableContent" &&
                       e.name == "excludeDesktopWindows=false, onScreenWindowsOnly=false") {
                // The Screen Recording probe asks so (the library's discovery asks for windows
                // on screen; the thumbnail generator asks so too, but only for a window held off
                // stage, which these scenes do not show).
                check = std::string("Screen Recording (content probe) ") +
                        (e.result == 0 ? "yes" : "no");
            } else if (e.call == "openURL") {
                line("opens " + e.name);
            } else if (e.call == "setActivationPolicy") {
                line(std::string("activation policy: ") + (e.name == "1"   ? "accessory"
                                                           : e.name == "0" ? "regular"
                                                                           : e.name));
            } else if (e.call == "terminate") {
                line("terminated");
            }
            if (check.empty()) continue;
            if (checksAt_ != runtime_.now()) flushChecks();
            checksAt_ = runtime_.now();
            checks_ += (checks_.empty() ? "" : ", ") + check;
        }
    }

    void observeSystem() {
        if (!system_) return;
        const bool prompt = system_->promptWindow().has_value();
        if (prompt != prompt_) {
            prompt_ = prompt;
            line(prompt ? "the system's Accessibility prompt shows" : "the prompt is gone");
        }
        const auto pane = system_->settingsWindow() ? system_->shownPane() : std::nullopt;
        if (pane != pane_) {
            pane_ = pane;
            if (pane) line("System Settings shows " + *pane);
        }
    }

    void observeApplication() {
        const auto& items = appkit::NSStatusBar::systemStatusBar().items();
        if (items.size() != statusItems_) {
            statusItems_ = items.size();
            std::string what = "status bar: " + std::to_string(items.size()) +
                               (items.size() == 1 ? " item" : " items");
            if (!items.empty()) {
                auto* button = items.front()->button();
                what += std::string(", ours square, ") +
                        (button && button->image() ? "an image" : "no image") + ", " +
                        (items.front()->menu() ? "a menu" : "no menu");
            }
            line(what);
        }
        const auto front = world_.frontmost();
        if (front != front_) {
            front_ = front;
            line("in front: " + processName(front));
        }
        const auto d = delegate();
        if (d && d->didBootstrapApp() && !bootstrapped_) {
            bootstrapped_ = true;
            line("bootstrap: the library tracking (" +
                 std::string(vexilo::Vexilo::shared()->tracker()->isTracking() ? "yes" : "no") +
                 "), the hover coordinator started with its pointer monitors (" +
                 std::to_string(events::installedMonitorCount(events::Route::global)) +
                 " global, " + std::to_string(events::installedMonitorCount(events::Route::local)) +
                 " local), other applications' activations watched (" +
                 (d->appActivationObserver() ? "yes" : "no") + ")");
        }
    }

    void observeOnboarding() {
        OnboardingLook look;
        const auto d = delegate();
        const auto window = d ? d->onboardingWindow() : nullptr;
        if (window && window->isVisible()) {
            look.open = true;
            look.level = static_cast<int>(window->level());
            look.forward = look.level == appkit::NSFloatingWindowLevel && window->isKeyWindow() &&
                           world_.frontmost() == own_;
            if (auto* host = onboardingHost()) {
                platform::ui::Inspector inspector(*host);
                for (const auto& [title, step] : kStepTitles)
                    if (inspector.findText(title)) look.step = step;
                look.checking = inspector.findText("Checking\u2026").has_value();
            }
        }
        if (look == look_) return;
        const OnboardingLook was = std::exchange(look_, look);
        if (!look.open) {
            if (was.open) line("onboarding window closed");
            return;
        }
        if (!was.open) {
            const auto f = window->frame();
            line("onboarding window \"" + window->title() + "\": " + points(f.size.width) + " x " +
                 points(f.size.height) + " at (" + points(f.origin.x) + ", " + points(f.origin.y) +
                 "), level " + std::to_string(look.level));
        }
        if (look.step != was.step) line("step: " + look.step);
        if (look.checking != was.checking)
            line(look.checking
                     ? "button \"Checking\u2026\", disabled"
                     : "button \"" + std::string(shows("Finish") ? "Finish" : "Request Access") +
                           "\"");
        if (look.forward && !was.forward) {
            line("brought forward: level 3, key, Vistrel 2 active");
        } else if (look.level != was.level) {
            line("window level " + std::to_string(look.level) +
                 (look.level == appkit::NSNormalWindowLevel ? " (lowered)" : ""));
        }
    }

    void observePanel() {
        const auto d = delegate();
        const auto panel = d && d->coordinator() ? d->coordinator()->panel() : nullptr;
        const bool shown = panel && panel->currentApp() != nullptr;
        if (shown == panelShown_) return;
        panelShown_ = shown;
        if (shown) {
            const auto f = panel->panel()->frame();
            line("panel shown beside the tile: " +
                 counted(panel->stableWindowOrder().size(), "card", "cards") + ", " +
                 points(f.size.width) + " x " + points(f.size.height) + " at (" +
                 points(f.origin.x) + ", " + points(f.origin.y) + ")");
        } else {
            line("panel hidden");
        }
    }

    sim::World& world_;
    rt::DeterministicRuntime& runtime_;
    std::filesystem::path folder_;
    pid_t own_ = world_.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    sim::Person person_{world_, runtime_};
    rt::Instant start_{};
    std::string checks_;  // not yet written
    rt::Instant checksAt_{};
    std::size_t statusItems_ = 0;
    std::optional<pid_t> front_;
    bool bootstrapped_ = false;
    OnboardingLook look_;
    bool panelShown_ = false;
    std::optional<cg::CGPoint> pointer_;
    const sim::SystemSettings* system_ = nullptr;
    bool prompt_ = false;
    std::optional<std::string> pane_;
};

// The termination as its steps left the machine.
void tellTermination(StartStory& story) {
    const auto d = story.delegate();
    story.line(std::string("termination: the library stopped (tracking ") +
               (vexilo::Vexilo::shared()->tracker()->isTracking() ? "yes" : "no") +
               "), the permission poll " +
               (d && d->permissions()->pollTask() ? "still running" : "ended") +
               " and its activation observer " +
               (d && d->permissions()->activationObserver() ? "kept" : "removed") +
               ", the pointer monitors removed (" +
               std::to_string(events::installedMonitorCount(events::Route::global)) + " global, " +
               std::to_string(events::installedMonitorCount(events::Route::local)) +
               " local), the status item removed (" +
               std::to_string(appkit::NSStatusBar::systemStatusBar().items().size()) +
               " in the menu bar)");
}

// Runs the application through its entry with `person` at the machine; the person's last step
// is the quit.
void runApplication(StartStory& story, const std::function<void()>& person, sim::World& world) {
    world.application().setPersonAtTheMachine([&story, person] {
        story.observe();
        person();
        story.line("the person quits Vistrel 2");
        appkit::NSApplication::shared().terminate();
        story.observe();
        tellTermination(story);
    });
    story.begin();
    story.line("VistrelApp::main: the delegate made first, then the application runs");
    vistrel::VistrelApp::main();
    story.line("VistrelApp::main returned");
}

// The panel of `app`'s group once more after its windows have been on stage: the pointer leaves
// the strip, the person brings `app` to the front (its windows on stage, where the thumbnail
// generator keeps their frames) and the application that was in front back, then rests on the
// tile again; the picture `picture`, and which cards show an image now.
void panelAfterTheStage(StartStory& story, sim::World& world, pid_t app, const std::string& name,
                        const std::string& picture) {
    story.movePointer({760, 500}, "away from the strip");
    story.wait(1s);
    const auto front = world.frontmost();
    story.line("the person brings " + name + " on stage, then back into the strip");
    world.activate(app);
    story.wait(2s);
    if (front) world.activate(*front);
    story.wait(1s);
    if (story.restOnTileOf(app, name)) {
        story.wait(300ms);
        story.snapshot(picture);
        story.tellCards();
    }
}

// The scenario's grants as the scene's heading tells them.
std::string grantsGiven(sim::World& world) {
    const bool accessibility = world.permissions().accessibilityEnabled();
    const bool screen = world.permissions().screenCaptureGranted();
    if (accessibility && screen) return "both grants given";
    if (accessibility) return "Accessibility given, Screen Recording withheld";
    if (screen) return "Screen Recording given, Accessibility withheld";
    return "no grant given";
}

std::filesystem::path snapshotFolder(const std::filesystem::path& out) {
    const auto folder = out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

}  // namespace

SceneOutput appStartScene(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    sim::World& world = scene.world;
    world.stageManager().setEnabled(true);
    runtime.runUntilIdle();
    StartStory story(world, runtime, snapshotFolder(scene.out));
    story.text = "App start, through the application's entry (" + grantsGiven(world) + "):\n";

    runApplication(
        story,
        [&] {
            story.wait(2s);  // the library's first scan
            story.snapshot("app-start-1-menu-bar.png");
            const auto tiles = world.stageManager().tiles();
            if (tiles.empty()) {
                story.lacks = "the desktop has no Stage Manager strip (no application off stage)";
                return;
            }
            // The group with the most windows.
            const auto most = std::max_element(tiles.begin(), tiles.end(), [](auto& a, auto& b) {
                return a.windows.size() < b.windows.size();
            });
            const pid_t app = most->application;
            std::string name = "the first";
            for (const auto& process : world.processes())
                if (process.pid == app) name = process.name;
            if (story.restOnTileOf(app, name)) {
                story.wait(300ms);
                story.snapshot("app-start-2-panel.png");
                story.tellCards();  // never on stage: placeholders
                panelAfterTheStage(story, world, app, name, "app-start-3-panel-again.png");
            }
            story.movePointer({760, 500}, "away from the strip");
            story.wait(1s);
            story.wait(8s);  // idle: the permission poll alone
        },
        world);
    // After the quit nothing checks a grant any more.
    story.wait(10s);
    story.line("10 s after the quit: nothing more");
    return story.output();
}

SceneOutput firstLaunchScene(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    sim::World& world = scene.world;
    world.stageManager().setEnabled(true);
    sim::SystemSettings system(world, world.permissions());
    runtime.runUntilIdle();
    StartStory story(world, runtime, snapshotFolder(scene.out));
    story.watch(system);
    story.text = "First launch, as a new user meets it (no grant given yet):\n";
    std::optional<pid_t> finder, mail;
    for (const auto& process : world.processes()) {
        if (process.name == "Finder") finder = process.pid;
        if (process.name == "Mail") mail = process.pid;
    }

    runApplication(
        story,
        [&] {
            story.wait(1500ms);
            story.snapshot("first-launch-1-welcome.png");
            if (!story.press("Get Started")) return;
            story.wait(1s);  // the step's transition ends

            // Accessibility: the system's prompt over the lowered window, System Settings from it.
            if (!story.press("Request Access")) return;
            story.snapshot("first-launch-2-prompt.png");
            story.wait(1500ms);
            story.line("the person follows the prompt to System Settings");
            system.openSettingsFromPrompt();
            story.wait(0ms);
            story.snapshot("first-launch-3-system-settings.png");
            story.wait(1500ms);
            story.line("the person turns Accessibility on in System Settings");
            world.permissions().setAccessibilityEnabled(true);
            story.waitUntil([&] { return story.shows("Accessibility Granted"); }, 2s);
            story.snapshot("first-launch-4-granted.png");
            story.waitUntil([&] { return story.shows("Screen Recording Access"); }, 2s);
            story.wait(1s);  // the step's transition ends

            // Screen Recording: asked for, back without the grant, then given.
            if (!story.press("Request Access")) return;
            story.snapshot("first-launch-5-checking.png");
            story.wait(1s);
            if (finder) {
                story.line("the person looks at Finder and comes back without the grant");
                world.activate(*finder);
                story.wait(1s);
                world.activate(story.own());
                story.wait(1s);
            }
            story.line("the person turns Screen Recording on in System Settings");
            world.permissions().setScreenCaptureGranted(true);
            story.waitUntil([&] { return story.shows("Finish"); }, 2s);
            story.wait(500ms);
            if (!story.press("Finish")) return;

            // The window is gone; the panel works.
            story.wait(2s);  // the library's first scan
            if (mail && story.restOnTileOf(*mail, "Mail")) {
                story.wait(300ms);
                story.snapshot("first-launch-6-panel.png");
                story.tellCards();  // never on stage: placeholders
                panelAfterTheStage(story, world, *mail, "Mail", "first-launch-7-panel-again.png");
            }
            story.movePointer({760, 500}, "away from the strip");
            story.wait(1s);
        },
        world);
    return story.output();
}

}  // namespace demo
