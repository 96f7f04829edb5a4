/*
 * Builds one desktop from the platform pieces the shell relies on and reports on each. shellScene
 * launches its own application in the simulated world with Accessibility off. It then adds two
 * status items, opens the about panel from the bundle's keys, and shows the settings window on its
 * Preview pane. It raises the trust prompt and opens System Settings by address, and last it opens
 * a menu under the first status item. Every step appends a line to one report string. The desktop
 * is drawn while that menu is still open, and only then are the menu and status items torn down.
 */
#include "demo/ShellDemo.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cf/Boolean.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/settingswindow/SettingsWindowController.h"
#include "platform/ui/View.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/systemsettings/SystemSettings.h"

namespace demo {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
namespace cf = platform::cf;

namespace {

// A menu like the shell's, with the delegate's actions left out.
std::shared_ptr<appkit::NSMenu> shellMenu() {
    auto menu = std::make_shared<appkit::NSMenu>();
    // With no action and disabled, this row is only a notice and cannot be chosen.
    menu->addItemWithTitle("\u26a0\ufe0e Accessibility not granted", std::nullopt, "")
        ->setEnabled(false);
    menu->addItemWithTitle("Open Settings\u2026", appkit::Selector{"open", {}}, "");
    menu->addItem(appkit::NSMenuItem::separatorItem());
    for (const char* title : {"About Vistrel 2", "Settings\u2026", "Send Feedback",
                              "Check for Updates", "More by Orbelle Software"}) {
        // Only the "Settings…" row gets a key equivalent (","), and the other rows get an empty
        // one.
        menu->addItemWithTitle(title, appkit::Selector{title, {}},
                               std::string(title) == "Settings\u2026" ? "," : "");
    }
    menu->addItem(appkit::NSMenuItem::separatorItem());
    // Quit uses the terminate selector with "q" as its key equivalent.
    menu->addItemWithTitle("Quit Vistrel 2", appkit::terminateSelector(), "q");
    return menu;
}

// Both the pane's label and its body text use the title, which is why it is taken by value and not
// moved.
platform::settingswindow::SettingsPane placeholderPane(std::string id, std::string title,
                                                       const char* symbol) {
    return {std::move(id), title, appkit::NSImage::imageWithSystemSymbolName(symbol, std::nullopt),
            ui::verbatim("The " + title + " pane").frame(420, 160)};
}

// Each coordinate is truncated by int(). For example, origin (1203.6, 0) and size 22×24 give
// "(1203, 0, 22 x 24)".
std::string frameText(const std::shared_ptr<appkit::NSWindow>& window) {
    const auto f = window->frame();
    return "(" + std::to_string(int(f.origin.x)) + ", " + std::to_string(int(f.origin.y)) + ", " +
           std::to_string(int(f.size.width)) + " x " + std::to_string(int(f.size.height)) + ")";
}

}  // namespace

SceneOutput shellScene(SceneContext& scene) {
    platform::runtime::DeterministicRuntime runtime;
    sim::World& world = scene.world;
    const pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    world.setOwnApplication(own);
    // With the grant off, the trust call further down has something to prompt for.
    world.permissions().setAccessibilityEnabled(false);
    // The simulated System Settings is queried later for its prompt window and for the pane it
    // shows.
    sim::SystemSettings system(world, world.permissions());
    auto& app = appkit::NSApplication::shared();
    app.setActivationPolicy(appkit::NSApplicationActivationPolicyAccessory);
    app.activateIgnoringOtherApps(true);
    // Drains the launch and activation work before any status item is made.
    runtime.runUntilIdle();
    std::string report = "Shell platform:\n";

    // The status items: ours with the bundle's template icon, and a second one with a title.
    auto& bar = appkit::NSStatusBar::systemStatusBar();
    auto first = bar.statusItemWithLength(appkit::NSSquareStatusItemLength);
    // If the bundle has no "StatusIcon" image, the item keeps an empty button but is still
    // created.
    if (auto icon = appkit::NSImage::imageNamed("StatusIcon")) {
        icon->setTemplate(true);
        first->button()->setImage(icon);
    }
    auto second = bar.statusItemWithLength(appkit::NSVariableStatusItemLength);
    second->button()->setTitle("Beta");
    report += "  status items, right to left: square at " + frameText(first->window()) +
              ", \"Beta\" at " + frameText(second->window()) + "\n";

    // The about panel, from the bundle's versions and icon.
    auto& bundle = platform::foundation::NSBundle::mainBundle();
    // Each option is added only when the bundle supplies it, so a missing version key leaves that
    // line to the panel's defaults.
    appkit::NSAboutPanelOptions options;
    if (auto v = bundle.stringForInfoDictionaryKey("CFBundleShortVersionString"))
        options.emplace(std::string(appkit::NSAboutPanelOptionApplicationVersion), *v);
    if (auto v = bundle.stringForInfoDictionaryKey("CFBundleVersion"))
        options.emplace(std::string(appkit::NSAboutPanelOptionVersion), *v);
    if (auto icon = appkit::imageForResource(bundle, "AppIcon"))
        options.emplace(std::string(appkit::NSAboutPanelOptionApplicationIcon), icon->cgImage());
    app.orderFrontStandardAboutPanelWithOptions(options);
    // The visible frame places both the about panel and the settings window, at offsets from its
    // origin.
    const auto screen = appkit::NSScreen::mainScreen()->visibleFrame();
    app.aboutPanel()->setFrameOrigin({screen.origin.x + 40, screen.origin.y + 40});
    // The name and version come from the world's record of the last about panel shown, not from
    // the panel object.
    report += "  about panel: \"" + world.application().aboutPanels().back().applicationName +
              "\", " + world.application().aboutPanels().back().version + "\n";

    // The settings component with three placeholder panes, floating.
    platform::settingswindow::SettingsWindowController settings(
        {placeholderPane("general", "General", "gearshape"),
         placeholderPane("preview", "Preview", "rectangle.on.rectangle"),
         placeholderPane("permissions", "Permissions", "lock.shield")},
        {});
    settings.window()->setLevel(appkit::NSFloatingWindowLevel);
    settings.show();
    // The first show() opens the window, and show("preview") then switches it to the Preview pane,
    // which the report reads back.
    settings.show("preview");
    // For example, a visible frame with y 25 and height 875 gives y 600, which is 300 points below
    // its far edge.
    settings.window()->setFrameOrigin(
        {screen.origin.x + 60, screen.origin.y + screen.size.height - 300});
    report += "  settings window: pane \"" + settings.selectedPaneIdentifier().value_or("") +
              "\" of 3, level " + std::to_string(settings.window()->level()) + "\n";

    // The prompt over a window, then System Settings forward on the privacy pane.
    auto prompt = cf::makeDictionary(
        {{std::string(platform::ax::kAXTrustedCheckOptionPrompt), cf::makeBoolean(true)}});
    // The prompt option is true, so an untrusted process gets the system's prompt window.
    platform::ax::AXIsProcessTrustedWithOptions(prompt);
    report += std::string("  accessibility prompt: ") +
              (system.promptWindow() ? "shown above the windows" : "not shown") + "\n";
    // If the address does not parse, nothing opens and the report shows System Settings as
    // "closed".
    if (auto url = platform::foundation::NSURL::URLWithString(
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")) {
        appkit::openURL(appkit::NSWorkspace::shared(), *url);
    }
    report += "  System Settings: " + system.shownPane().value_or("closed") + " in front\n";

    // Last, our menu open below its item.
    auto menu = shellMenu();
    first->setMenu(menu);
    first->button()->performClick();
    // The menu is attached only for the click. The click starts tracking, and the idle run lets
    // the opened menu show in the world's record.
    first->setMenu(nullptr);
    runtime.runUntilIdle();
    const auto open = world.menus().openMenu();
    // With no open menu the count is 0, and with no menu window the level is 0.
    report += "  menu open: " + std::to_string(open ? open->rows.size() : 0) + " rows at level " +
              std::to_string(menu->window() ? menu->window()->level() : 0) + "\n";

    const auto folder = scene.out / "snapshots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Drawn while the menu is still open, before the teardown below.
    const bool written = sim::writePNG(sim::drawDesktop(world), folder / "shell.png");
    report += "  (shell.png)\n";
    // Teardown runs before either return, so a failed write still clears the shared status bar.
    menu->cancelTracking();
    bar.removeStatusItem(first);
    bar.removeStatusItem(second);
    if (!written) return {report, "cannot write " + (folder / "shell.png").string()};
    return {report};
}

}  // namespace demo
