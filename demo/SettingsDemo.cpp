/*
 * Launches the application through its delegate on a deterministic runtime, opens its settings
 * window and drives it as a person would, writing a report of timestamped lines and desktop
 * pictures. SettingsScene holds the world, the runtime, a simulated person and the delegate. Each
 * of its steps settles the runtime and then reports, in order, the login-item calls made so far
 * and every settings write, which it hears through a subscription. settingsScene builds a desktop
 * with one other application's group, runs the steps in a fixed order and turns the outcome into a
 * result. A step the system got wrong fails the scene; a desktop that hides the window or the
 * group skips it.
 */
#include "demo/SettingsDemo.h"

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
#include "app/shell/AppDelegate.h"
#include "app/shell/AppSettings.h"
#include "app/shell/SettingsPanes.h"
#include "demo/DemoRecords.h"
#include "demo/PanelVerdict.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLocale.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/input/Person.h"
#include "sim/loginitems/LoginItems.h"
#include "sim/windowserver/OwnWindows.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace ui = platform::ui;
namespace tag = vistrel::settingsTag;
using namespace std::chrono_literals;
using platform::foundation::NSLocale;
using platform::settingswindow::SettingsWindowController;
using vistrel::AppSettings;

namespace {

// A setting's value as the report shows it.
std::string settingText(const AppSettings& settings, AppSettings::Property property) {
    using P = AppSettings::Property;
    auto boolText = [](bool b) { return std::string(b ? "true" : "false"); };
    // %g drops trailing zeros, so 0.75 shows as "0.75" and 200.0 as "200"; %g output of any double
    // fits in 32 characters.
    auto number = [](double d) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", d);
        return std::string(text);
    };
    switch (property) {
        case P::previewStageManagerGroups:
            return "previewStageManagerGroups = " + boolText(settings.previewStageManagerGroups());
        case P::launchAtLogin:
            return "launchAtLogin = " + boolText(settings.launchAtLogin());
        // The stored error is shown in quotes, or the word none when there is no error.
        case P::lastLaunchAtLoginError:
            return "lastLaunchAtLoginError = " +
                   (settings.lastLaunchAtLoginError()
                        ? "\"" + *settings.lastLaunchAtLoginError() + "\""
                        : std::string("none"));
        case P::hoverDelay:
            return "hoverDelay = " + number(settings.hoverDelay());
        case P::showMinimizedWindows:
            return "showMinimizedWindows = " + boolText(settings.showMinimizedWindows());
        case P::thumbnailWidth:
            return "thumbnailWidth = " + number(settings.thumbnailWidth());
        case P::thumbnailHeight:
            return "thumbnailHeight = " + number(settings.thumbnailHeight());
        case P::animationEnabled:
            return "animationEnabled = " + boolText(settings.animationEnabled());
        case P::showFullSizePreview:
            return "showFullSizePreview = " + boolText(settings.showFullSizePreview());
        case P::fullSizeDelay:
            return "fullSizeDelay = " + number(settings.fullSizeDelay());
        case P::previewVerticalGap:
            return "previewVerticalGap = " + number(settings.previewVerticalGap());
        case P::panelTheme:
            return "panelTheme = \"" + std::string(AppSettings::rawValue(settings.panelTheme())) +
                   "\"";
        case P::controlButtonStyle:
            return "controlButtonStyle = \"" +
                   std::string(AppSettings::rawValue(settings.controlButtonStyle())) + "\"";
    }
    // Reached only for a value that is none of the enumerators, since every case above returns.
    return "";
}

// A scripted person at the settings window. Its methods must run on the runtime's thread, one
// after another.
class SettingsScene {
  public:
    SettingsScene(sim::World& world, rt::DeterministicRuntime& runtime,
                  std::filesystem::path folder)
        : world_(world), runtime_(runtime), folder_(std::move(folder)), start_(runtime.now()) {}
    // Not copyable: the subscription's callback and person_'s advance callback both capture this.
    SettingsScene(const SettingsScene&) = delete;
    SettingsScene& operator=(const SettingsScene&) = delete;
    // Cancels the subscription so that a settings write after the scene ends cannot call into a
    // destroyed object.
    ~SettingsScene() { writes_.cancel(); }

    // The delegate is set before applicationDidFinishLaunching, and launch work runs to idle
    // before subscribing. Settings writes made during launch are therefore not reported.
    void launch() {
        appkit::NSApplication::shared().setDelegate(delegate_);
        delegate_->applicationDidFinishLaunching();
        runtime_.runUntilIdle();
        writes_ = AppSettings::shared().changes().subscribe([this](AppSettings::Property p) {
            reportLoginCalls();  // those made before this write come first
            line("settings write: " + settingText(AppSettings::shared(), p));
        });
        line(std::string("launched: ") +
             (delegate_->didBootstrapApp() ? "bootstrapped" : "waiting for the onboarding"));
    }
    // The status menu's "Settings…", through the delegate's action.
    void openSettings() {
        delegate_->openSettings();
        runtime_.runUntilIdle();
        // An empty name is shown when no pane is selected.
        line("settings window shown on \"" + controller().selectedPaneIdentifier().value_or("") +
             "\", level " + std::to_string(controller().window()->level()));
    }
    SettingsWindowController& controller() { return delegate_->settingsWindowController(); }
    cg::CGWindowID window() {
        // The window number is cast to the window-server id that person_ and the pictures use.
        return static_cast<cg::CGWindowID>(controller().window()->windowNumber());
    }
    // Rebuilds the content view's host first, so the Inspector finds the views as they are now and
    // not as they were before the last change.
    ui::ViewHost& host() {
        auto& host = controller().window()->contentView()->host();
        host.rebuildIfNeeded();
        return host;
    }
    // The target's centre is kept in clicked_ before the click, so reached() can name the window
    // lying there if the click misses.
    bool click(const std::string& tag, const std::string& what) {
        line("click: " + what);
        clicked_ = person_.centreOf(window(), tag);
        const bool clicked = person_.click(window(), tag);
        settle();
        return clicked;
    }
    // Clicks the text shown inside the view tagged `tag`.
    bool clickText(const std::string& tag, const std::string& text) {
        // When either the tag or the text is not found, it returns false before writing a line or
        // moving the pointer.
        const auto row = ui::Inspector(host()).find(tag);
        const auto shown = row ? row->findText(text) : std::nullopt;
        if (!shown) return false;
        line("click: \"" + text + "\"");
        restAt(centre(shown->frame()));
        person_.click();
        settle();
        return true;
    }
    bool clickPopUp(const std::string& tag) {
        const auto row = ui::Inspector(host()).find(tag);
        // The pop-up button is looked for only inside the row tagged `tag`.
        const auto button = row ? row->find("popUpButton") : std::nullopt;
        if (!button) return false;
        line("click: the pop-up button");
        restAt(centre(button->frame()));
        person_.click();
        settle();
        return true;
    }
    // Clicks the row `text` of the menu open over the window.
    bool chooseMenuItem(const std::string& text) {
        line("click: \"" + text + "\"");
        const bool chosen = person_.chooseMenuItem(text);
        settle();
        return chosen;
    }
    // Into the row's field: every character deleted, `text` typed, then Return.
    bool typeInto(const std::string& tag, const std::string& text) {
        const auto row = ui::Inspector(host()).find(tag);
        const auto fields = row ? row->findKind("textField") : std::vector<ui::InspectedView>{};
        if (fields.empty()) return false;
        const std::size_t shown = fields.front().text().value_or("").size();
        restAt(centre(fields.front().frame()));
        person_.click();
        for (std::size_t i = 0; i < shown; ++i) person_.press(ui::keycode::deleteBackward);
        line("typed: \"" + text + "\", then Return");
        person_.type(text);
        person_.press(ui::keycode::returnKey);
        settle();
        return true;
    }
    std::string fieldText(const std::string& tag) {
        const auto row = ui::Inspector(host()).find(tag);
        const auto fields = row ? row->findKind("textField") : std::vector<ui::InspectedView>{};
        // "?" marks a row with no text field; an empty string means a field with no text.
        return fields.empty() ? "?" : fields.front().text().value_or("");
    }
    void showPane(const std::string& identifier) {
        click(SettingsWindowController::toolbarItemTag(identifier),
              "the \"" + identifier + "\" toolbar item");
    }
    // The symbol of a permission row's state icon.
    std::string rowState(const std::string& tag) {
        const auto row = ui::Inspector(host()).find(tag);
        const auto images = row ? row->findKind("image") : std::vector<ui::InspectedView>{};
        if (images.empty()) return "?";
        return images.front().symbol().value_or("?") == "checkmark.circle.fill"
                   ? "green check"
                   : "orange exclamation mark";
    }
    // Runs until `done` holds or `limit` passes, then settles either way; it does not report which
    // one happened, so the caller's next lines show the state.
    void waitFor(const std::function<bool()>& done, rt::Duration limit) {
        runtime_.runUntil(done, limit);
        settle();
    }
    // The Stage Manager tiles are copied into the picture's strip. The open panel's host and, if
    // visible, the settings window's host are rebuilt first, so the drawing shows current views.
    bool snapshot(const std::string& name, std::optional<cg::CGPoint> pointer = std::nullopt) {
        sim::DesktopPictureOptions options;
        options.pointer = pointer;
        for (const auto& tile : world_.stageManager().tiles())
            options.strip.push_back({tile.frame, tile.windows});
        if (auto coordinator = delegate_->coordinator()) {
            if (const auto& panel = coordinator->panel()->panel())
                panel->contentView()->host().rebuildIfNeeded();
        }
        if (controller().window()->isVisible()) host();
        const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
        line(std::string(written ? "snapshot " : "snapshot NOT written: ") + name);
        return written;
    }
    // For example, a write made 4s after construction is stamped with those 4s of virtual time,
    // whatever the wall clock did.
    void line(const std::string& what) { text += stampedLine(runtime_.now() - start_, what); }
    // When `local` cannot be turned into a global point, clicked_ becomes empty and the pointer
    // does not move.
    void restAt(cg::CGPoint local) {
        clicked_ = person_.globalPoint(window(), local);
        if (clicked_) person_.rest(*clicked_, 0ms);
    }
    // Whether a step of the person was taken, or could not be for what the desktop lacks:
    // another application's window where the person last pointed takes the clicks meant for the
    // settings window (then `lacks` says so). False for a step the system got wrong.
    bool reached(bool taken) {
        if (taken) return true;
        const auto over = clicked_ ? windowOver(*clicked_) : std::nullopt;
        if (!over) return false;
        if (!lacks) lacks = "the settings window lies under " + *over;
        return true;
    }
    sim::Person& person() { return person_; }
    const std::shared_ptr<vistrel::AppDelegate>& delegate() const { return delegate_; }
    void settle() {
        runtime_.runUntilIdle();
        reportLoginCalls();
    }

    std::string text;
    std::optional<std::string> lacks;  // what the desktop lacks for the scene

  private:
    // The login-item calls made since the last look, at the time they were made (each click
    // makes its calls at once).
    void reportLoginCalls() {
        const auto calls = world_.loginItems().calls();
        for (std::size_t i = loginCallsSeen_; i < calls.size(); ++i)
            line("login item: " + calls[i] + "()");
        loginCallsSeen_ = calls.size();
    }

    sim::World& world_;
    rt::DeterministicRuntime& runtime_;
    std::filesystem::path folder_;
    rt::Instant start_;
    // Declared after world_ and runtime_, which it uses as it is built. Each of the person's
    // pauses advances virtual time.
    sim::Person person_{world_, [this](rt::Duration d) { runtime_.advance(d); }};
    std::optional<cg::CGPoint> clicked_;  // where the person last pointed to click, global
    // A fresh delegate per scene; launch() installs it as the shared application's delegate.
    std::shared_ptr<vistrel::AppDelegate> delegate_ = std::make_shared<vistrel::AppDelegate>();
    rt::Subscription writes_;
    std::size_t loginCallsSeen_ = 0;
};

}  // namespace

SceneOutput settingsScene(SceneContext& context) {
    rt::DeterministicRuntime runtime;
    sim::World& world = context.world;
    const auto folder = context.out / "snapshots";
    std::error_code error;
    // A failure here is not checked here: the snapshots then report NOT written, and that fails
    // the scene.
    std::filesystem::create_directories(folder, error);

    // Stage Manager on and both grants given, so the application bootstraps instead of staying in
    // its onboarding, and the group gets a tile.
    world.stageManager().setEnabled(true);
    world.permissions().setAccessibilityEnabled(true);
    world.permissions().setScreenCaptureGranted(true);
    // The demo's own application is registered as the world's own, separate from the Atelier group
    // it previews.
    const pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    world.setOwnApplication(own);
    const pid_t atelier = world.launchApp({.name = "Atelier", .bundleID = "com.example.atelier"});
    for (const auto& [title, frame] : {std::pair{"Moodboard", cg::CGRectMake(220, 90, 1200, 800)},
                                       std::pair{"Sketch 1", cg::CGRectMake(260, 140, 800, 600)},
                                       std::pair{"Palette", cg::CGRectMake(300, 120, 420, 640)}}) {
        world.openWindow(atelier, {.title = title, .frame = frame});
    }
    // The frontmost application is recorded before Atelier comes forward, so it can be brought
    // back later.
    const auto front = world.frontmost();
    runtime.runUntilIdle();

    std::string report = "Settings window (virtual time):\n";
    bool ok = true;
    std::optional<std::string> lacks;
    {
        SettingsScene scene(world, runtime, folder);
        scene.launch();
        // The group's application in front once, so that its frames are known, then back in the
        // strip.
        world.activate(atelier);
        runtime.advance(2s);
        if (front) world.activate(*front);
        runtime.advance(2s);

        // General: the registration fails (scripted), the toggle goes back off with the error.
        scene.openSettings();
        // The failure is armed only for the toggle's click and cleared right after, so no later
        // registration fails.
        world.loginItems().failRegister(
            platform::foundation::NSError{"SMAppServiceErrorDomain", 1, "Operation not permitted"});
        scene.line("scripted: the next login-item registration fails");
        ok &= scene.reached(scene.click(tag::launchAtLogin, "\"Launch Vistrel at login\""));
        world.loginItems().failRegister(std::nullopt);
        ok &= scene.snapshot("settings-general.png");

        // A decimal comma: "0,75" committed in the hover delay.
        NSLocale::setCurrentLocale("de_DE");
        scene.line("locale: de_DE (decimal comma)");
        ok &= scene.reached(scene.typeInto(tag::hoverDelay, "0,75"));
        scene.line("hover delay field shows \"" + scene.fieldText(tag::hoverDelay) + "\"");
        ok &= scene.snapshot("settings-hover-delay.png");
        NSLocale::setCurrentLocale("en_US");
        scene.line("locale: en_US");

        // Preview: the classic theme and traffic-light buttons.
        scene.showPane("preview");
        ok &= scene.reached(scene.clickText(tag::panelTheme, "Classic"));
        ok &= scene.reached(scene.clickPopUp(tag::controlButtonStyle));
        ok &= scene.reached(scene.chooseMenuItem("Traffic Light"));
        ok &= scene.snapshot("settings-preview.png");

        // Permissions: Screen Recording taken away and given back while the pane is open.
        scene.showPane("permissions");
        world.permissions().setScreenCaptureGranted(false);
        scene.line("scripted: Screen Recording revoked");
        const auto& permissions = scene.delegate()->permissions();
        // Waits up to 5s of virtual time for the application's own permission state to follow the
        // world's.
        scene.waitFor([&] { return !permissions->screenRecordingGranted(); }, 5s);
        scene.line("rows: Accessibility " + scene.rowState(tag::accessibilityRow) +
                   ", Screen Recording " + scene.rowState(tag::screenRecordingRow));
        ok &= scene.snapshot("settings-permissions.png");
        world.permissions().setScreenCaptureGranted(true);
        scene.line("scripted: Screen Recording given");
        scene.waitFor([&] { return permissions->screenRecordingGranted(); }, 5s);
        scene.line("rows: Accessibility " + scene.rowState(tag::accessibilityRow) +
                   ", Screen Recording " + scene.rowState(tag::screenRecordingRow));

        // Closed; the pointer rests on the group's tile, then on its first card.
        scene.person().pressCloseButton(scene.window());
        scene.settle();
        scene.line("settings window closed");
        const auto tile = tileOf(world, atelier);
        const auto coordinator = scene.delegate()->coordinator();
        // Needs both a tile for Atelier and a coordinator; without either, the hover part is
        // skipped without failing.
        if (tile && coordinator) {
            const auto point = centre(tile->frame);
            scene.line("pointer rests on the Atelier tile");
            scene.person().rest(point, 0ms);
            const auto panelController = coordinator->panel();
            // Waits up to 3s for the panel to take an application, then 500ms more.
            scene.waitFor([&] { return panelController->currentApp() != nullptr; }, 3s);
            runtime.advance(500ms);
            const auto& panel = panelController->panel();
            std::optional<cg::CGPoint> pointer = point;
            if (panel && panel->isVisible()) {
                scene.line(
                    "panel shown, theme \"" +
                    std::string(AppSettings::rawValue(AppSettings::shared().panelTheme())) +
                    "\", buttons \"" +
                    std::string(AppSettings::rawValue(AppSettings::shared().controlButtonStyle())) +
                    "\"");
                const auto number = static_cast<cg::CGWindowID>(panel->windowNumber());
                const auto order = panelController->stableWindowOrder();
                if (!order.empty()) {
                    // Each card's tag is "card." followed by the window id; with a first id of 42,
                    // the tag is card.42.
                    const std::string card = "card." + std::to_string(order.front());
                    pointer = scene.person().centreOf(number, card);
                    scene.line("pointer rests on the first card");
                    scene.person().rest(number, card, 400ms);
                }
            } else {
                scene.line("the panel did not show");
                // If a cause on the desktop explains the missing panel, the scene is skipped with
                // that reason; otherwise it is the system's fault and the scene fails.
                if (auto missing = whatAGroupLacks(runtime, atelier, tile->frame, tile->windows)) {
                    if (!scene.lacks) scene.lacks = std::move(missing);
                } else {
                    ok = false;
                }
            }
            ok &= scene.snapshot("settings-hover-panel.png", pointer);
        } else {
            // A strip already full of the scenario's groups has no tile for this one (the strip
            // holds six, in launch order); the other panel scenes say the same and go on.
            scene.line("no tile for the group");
        }
        // Terminates the application before the scene object goes, so its shutdown work runs to
        // idle while the delegate is alive.
        scene.delegate()->applicationWillTerminate();
        runtime.runUntilIdle();
        report += scene.text;
        lacks = scene.lacks;
    }
    world.quit(atelier);
    runtime.runUntilIdle();
    // A failure wins over a lack: the scene is skipped only when every step was reached.
    if (!ok) return {report, "the settings scene could not finish"};
    if (lacks) return skipped(*lacks);
    return {report};
}

}  // namespace demo
