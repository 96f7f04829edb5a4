// The status item and its menu on the simulated machine in virtual time: the item's icon, the
// rows for the grants the permissions model holds, a menu built anew on every click and never
// left attached, each row's action chosen by a person's click or key, the about panel's icon,
// the updater made once, and "Quit" running the delegate's termination.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "platform/ui/KeyEvent.h"
#include "sim/bundle/Bundle.h"
#include "sim/input/Person.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/JournalLines.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

namespace appkit = platform::appkit;
namespace cf = platform::cf;
using namespace std::chrono_literals;
using Rows = std::vector<std::string>;

// Key codes sent together with the typed character to `person.press`. The test presses them both
// with and without Command.
constexpr std::uint16_t kCommaKey = 43;
constexpr std::uint16_t kQKey = 12;

// The rows every menu ends with.
const Rows kApplicationRows{"About Vistrel 2",   "Settings\u2026",           "Send Feedback",
                            "Check for Updates", "More by Orbelle Software", "-",
                            "Quit Vistrel 2"};

// Builds the rows a menu is expected to have: the warnings, a separator only when there is at
// least one warning, then the application rows. Two warnings give 2 + 1 + 7 = 10 rows; no warnings
// give the seven application rows alone.
Rows withWarnings(Rows warnings) {
    if (!warnings.empty()) warnings.push_back("-");
    warnings.insert(warnings.end(), kApplicationRows.begin(), kApplicationRows.end());
    return warnings;
}

class StatusMenuTest : public testsupport::ShellFixture {
  protected:
    // Marks the launched process as the world's own application and installs the delegate, so
    // status-item actions and termination reach it.
    StatusMenuTest() {
        world.setOwnApplication(own);
        appkit::NSApplication::shared().setDelegate(delegate);
    }
    ~StatusMenuTest() override {
        // Runs the delegate's termination steps and drains the runtime. This happens in the
        // destructor body, before the fixture's members and base go away, so work the delegate
        // scheduled finishes against a live world.
        delegate->applicationWillTerminate();
        runtime.runUntilIdle();
    }

    // The grants are set before launching finishes, so the permissions model's first reading
    // already sees them. The drain lets the work that launching scheduled complete before the test
    // goes on.
    void launch(bool accessibility, bool screenRecording) {
        world.permissions().setAccessibilityEnabled(accessibility);
        world.permissions().setScreenCaptureGranted(screenRecording);
        delegate->applicationDidFinishLaunching();
        runtime.runUntilIdle();
    }
    // The window number of the status item's window, which is where the person's clicks are aimed.
    platform::cg::CGWindowID itemWindow() const {
        return static_cast<platform::cg::CGWindowID>(
            delegate->statusItem()->window()->windowNumber());
    }
    // Clicks the status item as a person does; the rows of the menu that opened (none: empty).
    Rows clickStatusItem() {
        // The click itself must be accepted even when no menu ends up open.
        EXPECT_TRUE(person.click(itemWindow(), "statusItem.button"));
        const auto open = world.menus().openMenu();
        return open ? open->rows : Rows{};
    }
    // Opens the menu and clicks its `occurrence`-th row titled `title`.
    void choose(std::string_view title, int occurrence = 0) {
        // The rows are read from the menu this click opened. The menu is then fetched again here
        // only to get its window.
        const Rows rows = clickStatusItem();
        const auto open = world.menus().openMenu();
        ASSERT_TRUE(open) << title;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Matching rows are skipped while `occurrence` counts down. Non-matching rows never
            // decrement it, because `||` stops early. Example: with occurrence 1 and two "Open
            // Settings…" rows, the first match turns 1 into 0 and is skipped; the second match
            // sees 0 and is clicked.
            if (rows[i] != title || occurrence-- > 0) continue;
            ASSERT_TRUE(person.click(open->window, appkit::NSMenu::rowTag(i))) << title;
            return;
        }
        // Reached when no row has the title, or when `occurrence` is larger than the number of
        // rows that match.
        FAIL() << "no row " << title;
    }
    // The journal's lines from `mark` on that start with one of `prefixes`.
    std::vector<std::string> linesSince(std::size_t mark,
                                        const std::vector<std::string>& prefixes) const {
        const auto lines = testsupport::journalLines(world);
        std::vector<std::string> out;
        // Lines are kept in journal order. The inner break makes a line count once even if it
        // matches several prefixes.
        for (std::size_t i = mark; i < lines.size(); ++i) {
            for (const auto& prefix : prefixes) {
                if (lines[i].rfind(prefix, 0) == 0) {
                    out.push_back(lines[i]);
                    break;
                }
            }
        }
        return out;
    }
    // The current journal length. Passing it to `linesSince` limits the result to lines written
    // after this point.
    std::size_t mark() const { return testsupport::journalLines(world).size(); }

    // Whenever the person takes time, for example between press and release, virtual time moves
    // forward by the same amount.
    sim::Person person{world, [this](platform::runtime::Duration d) { runtime.advance(d); }};
    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    std::shared_ptr<vistrel::AppDelegate> delegate = std::make_shared<vistrel::AppDelegate>();
};

// Case order matters: the second case removes the artwork and nothing restores it, so the artwork
// case must run first.
TEST_F(StatusMenuTest, TheItemShowsTheBundlesTemplateArtworkOrElseTheSystemSymbol) {
    struct Case {
        const char* name;
        bool artwork;
        double side;  // the artwork is 18 points, the symbol 16
    };
    const std::vector<Case> cases{
        {"the bundle's artwork", true, 18},
        {"the artwork missing: the symbol", false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.artwork) world.bundle().setImageResource("StatusIcon", nullptr, 0);
        // The item from the previous case was removed at the end of that case, so each case sets
        // one up in an empty bar.
        delegate->setupStatusItem();
        const auto item = delegate->statusItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->length(), appkit::NSSquareStatusItemLength);
        // No menu is attached to the item; clicks go to the button's action, checked below.
        EXPECT_FALSE(item->menu());
        auto* button = item->button();
        ASSERT_TRUE(button);
        const auto image = button->image();
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isTemplate());
        EXPECT_EQ(image->accessibilityDescription(), "Vistrel");
        EXPECT_EQ(image->size().width, c.side);
        EXPECT_TRUE(button->action());
        // The button's action is aimed at the delegate itself.
        EXPECT_EQ(button->target(), delegate);
        // Removed so the next case starts with no item in the bar.
        appkit::NSStatusBar::systemStatusBar().removeStatusItem(item);
    }
}

TEST_F(StatusMenuTest, TheWarningRowsFollowTheGrantsTheModelHoldsAtEachClick) {
    struct Case {
        const char* name;
        bool accessibility;
        bool screenRecording;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"both missing: four rows in order, one separator", false, false,
         withWarnings({"\u26a0\ufe0e Accessibility not granted", "Open Settings\u2026",
                       "\u26a0\ufe0e Screen Recording not granted", "Open Settings\u2026"})},
        {"Screen Recording missing: two rows, one separator", true, false,
         withWarnings({"\u26a0\ufe0e Screen Recording not granted", "Open Settings\u2026"})},
        {"both granted: the menu starts at the about row", true, true, withWarnings({})},
        {"Accessibility missing: two rows, one separator", false, true,
         withWarnings({"\u26a0\ufe0e Accessibility not granted", "Open Settings\u2026"})},
    };
    // One launch serves every case; only the grants change between cases, so each case also tests
    // the change from the previous one.
    launch(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.permissions().setAccessibilityEnabled(c.accessibility);
        world.permissions().setScreenCaptureGranted(c.screenRecording);
        runtime.advance(5s);  // the model's poll notices within four seconds
        // The model is checked before the menu, so a poll that has not yet caught up fails here
        // rather than showing up as wrong rows.
        ASSERT_EQ(delegate->permissions()->accessibilityGranted(), c.accessibility);
        ASSERT_EQ(delegate->permissions()->screenRecordingGranted(), c.screenRecording);

        EXPECT_EQ(clickStatusItem(), c.rows);
        EXPECT_FALSE(delegate->statusItem()->menu()) << "detached while it tracks";
        // Escape closes the menu, so the next case's click opens a new one instead of closing this
        // one.
        person.press(platform::ui::keycode::escape);
        EXPECT_FALSE(world.menus().openMenu());
    }
}

TEST_F(StatusMenuTest, EachRowHasItsTextKeyEnabledFlagAndTarget) {
    enum class Target { delegate, none };
    struct Case {
        const char* name;
        std::string title;
        bool enabled;
        bool action;
        std::string key;
        Target target;
    };
    const std::vector<Case> cases{
        {"accessibility warning", "\u26a0\ufe0e Accessibility not granted", false, false, "",
         Target::none},
        {"its pane", "Open Settings\u2026", true, true, "", Target::delegate},
        {"screen recording warning", "\u26a0\ufe0e Screen Recording not granted", false, false, "",
         Target::none},
        {"its pane", "Open Settings\u2026", true, true, "", Target::delegate},
        {"separator", "", false, false, "", Target::none},
        {"about", "About Vistrel 2", true, true, "", Target::delegate},
        {"settings", "Settings\u2026", true, true, ",", Target::delegate},
        {"feedback", "Send Feedback", true, true, "", Target::delegate},
        {"updates", "Check for Updates", true, true, "", Target::delegate},
        {"maker", "More by Orbelle Software", true, true, "", Target::delegate},
        {"separator", "", false, false, "", Target::none},
        {"quit: the application's terminate action, no target", "Quit Vistrel 2", true, true, "q",
         Target::none},
    };
    // Both grants are missing, so the menu holds both warning pairs and matches the twelve cases
    // one to one by index.
    launch(false, false);
    const auto menu = delegate->makeStatusMenu();
    // The count is checked first because the loop indexes the items by case position.
    ASSERT_EQ(menu->numberOfItems(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto& item = *menu->items()[i];
        EXPECT_EQ(item.title(), c.title);
        // Separator rows are exactly the cases with an empty title.
        EXPECT_EQ(item.isSeparatorItem(), c.title.empty());
        EXPECT_EQ(item.isEnabled(), c.enabled);
        EXPECT_EQ(item.action().has_value(), c.action);
        EXPECT_EQ(item.keyEquivalent(), c.key);
        EXPECT_EQ(item.hasTarget(), c.target == Target::delegate);
        if (c.target == Target::delegate) {
            EXPECT_EQ(item.target(), delegate);
        }
    }
    // Quit has no target, so its terminate action goes to the application rather than the
    // delegate.
    EXPECT_EQ(menu->items().back()->action()->name, appkit::terminateSelector().name);
}

TEST_F(StatusMenuTest, NoMenuStaysAttachedAndEveryClickBuildsAFreshOne) {
    // Without a status item the menu is built and dropped.
    delegate->statusBarClicked();
    EXPECT_TRUE(world.menus().opened().empty());

    launch(false, false);
    const Rows first = clickStatusItem();
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(delegate->statusItem()->menu());
    // A press on the item while its menu is open closes it and opens no other.
    ASSERT_TRUE(person.click(itemWindow(), "statusItem.button"));
    EXPECT_FALSE(world.menus().openMenu());
    EXPECT_EQ(world.menus().opened().size(), 1u);
    EXPECT_FALSE(delegate->statusItem()->menu());

    // A grant given in between shows in the next menu.
    world.permissions().setAccessibilityEnabled(true);
    // The next menu's rows depend on the model having noticed the grant within these two seconds.
    runtime.advance(2s);
    const Rows second = clickStatusItem();
    const auto opened = world.menus().opened();
    ASSERT_EQ(opened.size(), 2u);
    // Separate windows show that the second click built a new menu rather than reopening the
    // first.
    EXPECT_NE(opened[0].window, opened[1].window);
    EXPECT_EQ(second,
              withWarnings({"\u26a0\ufe0e Screen Recording not granted", "Open Settings\u2026"}));
    person.press(platform::ui::keycode::escape);
    EXPECT_FALSE(delegate->statusItem()->menu());
}

TEST_F(StatusMenuTest, EachRowChosenByAClickDoesItsOneThing) {
    struct Case {
        const char* name;
        const char* title;
        int occurrence;
        std::vector<std::string> calls;
        bool screenRecordingRequested;
    };
    // The settings address shared by both "Open Settings…" rows; each row adds its own suffix
    // below.
    const std::string pane =
        "appkit openURL x-apple.systempreferences:com.apple.preference.security";
    const std::vector<Case> cases{
        {"about: activates, then the panel",
         "About Vistrel 2",
         0,
         {"appkit activate ignoringOtherApps", "appkit orderFrontStandardAboutPanel Vistrel 2"},
         false},
        {"settings: activates", "Settings\u2026", 0, {"appkit activate ignoringOtherApps"}, false},
        {"feedback: the maker's contact page, no activation",
         "Send Feedback",
         0,
         {"appkit openURL https://orbelle.example/contact-us/"},
         false},
        {"the maker's home page, no activation",
         "More by Orbelle Software",
         0,
         {"appkit openURL https://orbelle.example/"},
         false},
        {"the Accessibility pane, nothing requested",
         "Open Settings\u2026",
         0,
         {pane + "?Privacy_Accessibility"},
         false},
        {"the Screen Recording pane, marked as requested",
         "Open Settings\u2026",
         1,
         {pane + "?Privacy_ScreenCapture"},
         true},
    };
    // One launch with both grants missing serves every case. Both warning pairs are present, and
    // occurrence 1 selects the second "Open Settings…" row, the Screen Recording one.
    launch(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = mark();
        choose(c.title, c.occurrence);
        EXPECT_FALSE(world.menus().openMenu());
        EXPECT_EQ(world.menus().opened().back().chosen, c.title);
        // Only these prefixes are compared, so grant checks and other journal lines do not count.
        // "updates" is included so that any updater call here would show up as unexpected.
        EXPECT_EQ(linesSince(before, {"appkit activate", "appkit openURL",
                                      "appkit orderFrontStandardAboutPanel", "updates"}),
                  c.calls);
        // The Screen Recording case comes last, so every earlier case can expect the flag still
        // unset.
        EXPECT_EQ(delegate->permissions()->didRequestScreenRecording(), c.screenRecordingRequested);
    }
}

TEST_F(StatusMenuTest, CheckingForUpdatesTwiceMakesOneStartedControllerAndChecksTwice) {
    launch(true, true);
    // The updater is created lazily, on the first request, not at launch.
    EXPECT_TRUE(world.updates().controllers().empty()) << "no updater before the first request";
    const auto before = mark();

    choose("Check for Updates");
    choose("Check for Updates");

    const auto controllers = world.updates().controllers();
    // The second request reuses the controller made by the first.
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_TRUE(controllers[0].started);
    EXPECT_FALSE(controllers[0].hasUpdaterDelegate);
    EXPECT_FALSE(controllers[0].hasUserDriverDelegate);
    EXPECT_EQ(world.updates().checks(), 2);
    // The controller is created and started before the first activation, and the second request
    // creates nothing new. Each request then activates and checks once.
    EXPECT_EQ(linesSince(before, {"appkit activate", "updates"}),
              (std::vector<std::string>{
                  "updates controllerCreated started", "appkit activate ignoringOtherApps",
                  "updates checkForUpdates upToDate", "appkit activate ignoringOtherApps",
                  "updates checkForUpdates upToDate"}));
}

TEST_F(StatusMenuTest, TheAboutPanelTakesTheApplicationsIconElseTheBundlesIconFile) {
    struct Case {
        const char* name;
        bool applicationIcon;
        cf::TypeRef iconFile;
        bool resource;
        bool shown;
        long lookups;  // of the bundle's resource "AppIcon"
    };
    const cf::TypeRef appIcon = cf::makeString("AppIcon");
    // `lookups` shows when the bundle is asked. The application icon takes priority, and an icon
    // file that is not a string or leads out of the resources is rejected before any lookup.
    const std::vector<Case> cases{
        {"the application's icon, the bundle not asked", true, appIcon, true, true, 0},
        {"no application icon: the bundle's icon file", false, appIcon, true, true, 1},
        {"the icon file names no resource: no icon", false, appIcon, false, false, 1},
        {"no icon file: no icon", false, nullptr, true, false, 0},
        {"an icon file that is not a string: no icon", false, cf::makeNumber(3), true, false, 0},
        {"an icon file that leads out of the resources: no icon", false,
         cf::makeString("../AppIcon"), true, false, 0},
    };
    launch(true, true);
    const auto artwork = sim::drawStatusIcon(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application icon, the info value and the resource are all reset in every case, so
        // nothing carries over from the case before.
        appkit::NSApplication::shared().setApplicationIconImage(c.applicationIcon ? artwork
                                                                                  : nullptr);
        world.bundle().setInfoValue("CFBundleIconFile", c.iconFile);
        world.bundle().setImageResource("AppIcon", c.resource ? artwork : nullptr, 128);
        const auto before = mark();

        choose("About Vistrel 2");

        ASSERT_FALSE(world.application().aboutPanels().empty());
        EXPECT_EQ(world.application().aboutPanels().back().hasIcon, c.shown);
        // Counts only the resource lookups made while choosing the about row in this case.
        EXPECT_EQ(
            static_cast<long>(linesSince(before, {"foundation imageForResource AppIcon"}).size()),
            c.lookups);
    }
    // Leaves the shared application object without an icon, whatever the last case set.
    appkit::NSApplication::shared().setApplicationIconImage(nullptr);
}

TEST_F(StatusMenuTest, TheKeyEquivalentsChooseSettingsAndQuitWithCommand) {
    launch(false, false);
    ASSERT_FALSE(clickStatusItem().empty());
    person.press(",", kCommaKey, 0);  // without Command: nothing chosen
    // The menu is still open, which shows the plain comma chose nothing.
    ASSERT_TRUE(world.menus().openMenu());
    const auto before = mark();
    person.press(",", kCommaKey, appkit::NSEventModifierFlagCommand);
    EXPECT_EQ(world.menus().opened().back().chosen, "Settings\u2026");
    EXPECT_EQ(linesSince(before, {"appkit activate"}),
              std::vector<std::string>{"appkit activate ignoringOtherApps"});
    // The settings window appears only after the work started by choosing the row has run.
    runtime.runUntilIdle();
    const auto settings = delegate->settingsWindowController().window();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(delegate->settingsWindowController().selectedPaneIdentifier(), "general");

    ASSERT_FALSE(clickStatusItem().empty());
    // Command with the Q key code picks the quit row through its key equivalent, with no click.
    person.press("q", kQKey, appkit::NSEventModifierFlagCommand);
    EXPECT_EQ(world.menus().opened().back().chosen, "Quit Vistrel 2");
    EXPECT_TRUE(appkit::NSApplication::shared().isTerminated());
}

TEST_F(StatusMenuTest, QuitTerminatesTheApplicationThroughTheDelegatesTerminationSteps) {
    launch(true, true);
    // These preconditions make sure the delegate's termination has tracking and a bootstrapped
    // application to undo.
    ASSERT_TRUE(delegate->didBootstrapApp());
    ASSERT_TRUE(vexilo::Vexilo::shared()->tracker()->isTracking());
    const auto item = delegate->statusItem();

    choose("Quit Vistrel 2");

    EXPECT_TRUE(appkit::NSApplication::shared().isTerminated());
    // Termination reaches the world exactly once through the quit row.
    EXPECT_EQ(world.application().terminations(), 1);
    EXPECT_FALSE(vexilo::Vexilo::shared()->tracker()->isTracking());
    // The permissions model's poll task and activation observer are both gone after termination.
    EXPECT_FALSE(delegate->permissions()->pollTask());
    EXPECT_FALSE(delegate->permissions()->activationObserver());
    EXPECT_FALSE(item->button()) << "the status item is out of the bar";
    EXPECT_TRUE(appkit::NSStatusBar::systemStatusBar().items().empty());
}

}  // namespace
