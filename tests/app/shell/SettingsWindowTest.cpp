// The settings window of the application delegate, on the simulated machine in virtual time and
// driven by a person's clicks and keys through the machine's input: the window made on first
// use and kept, the rows of the three panes writing the settings model, the login item's error
// label, the large preview's delay row following its toggle, the permission rows following the
// grants, the reset, and the onboarding raised from the Permissions pane.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/shell/AppSettings.h"
#include "app/shell/SettingsPanes.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSError.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/input/Person.h"
#include "sim/loginitems/LoginItems.h"
#include "sim/systemsettings/SystemSettings.h"
#include "tests/app/shell/DelegateFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
namespace tag = vistrel::settingsTag;
using namespace std::chrono_literals;
using platform::foundation::NSError;
using platform::settingswindow::SettingsWindowController;
using vistrel::AppDelegate;
using vistrel::AppSettings;

// Paints are compared as resolved colours, in the light scheme with the standard blue accent, so a
// test asserts the RGBA a view actually draws.
ui::RGBA resolved(ui::Paint paint) {
    return paint.resolve(ui::ColorScheme::light, ui::kStandardBlueLight);
}

// Builds on DelegateFixture's launched delegate, simulated world and Person. Person's clicks and
// keys reach the settings window through the machine's input.
class SettingsWindowTest : public testsupport::DelegateFixture {
  protected:
    // What the status menu's "Settings…" does: the application comes forward and the window
    // shows, on the pane shown last.
    void chooseSettings() {
        // Runs until idle so the window and its first layout exist before the caller inspects
        // them.
        delegate->openSettings();
        runtime.runUntilIdle();
    }
    // The delegate's one controller, which the first test shows is kept across closes and reopens.
    SettingsWindowController& controller() { return delegate->settingsWindowController(); }
    // The window's number identifies it to Person and to the window server's list of own windows.
    platform::cg::CGWindowID number() {
        return static_cast<platform::cg::CGWindowID>(controller().window()->windowNumber());
    }
    // Rebuilds the view tree first, so lookups see the state left by the last click or model
    // write.
    ui::ViewHost& host() {
        auto& host = controller().window()->contentView()->host();
        host.rebuildIfNeeded();
        return host;
    }
    // A missing tag records a failure and returns the root instead, so the test goes on to report
    // further checks.
    ui::InspectedView find(const std::string& tag) {
        auto view = ui::Inspector(host()).find(tag);
        if (!view) ADD_FAILURE() << "no view tagged " << tag;
        return view ? *view : *ui::Inspector(host()).root();
    }
    // Unlike find, this treats a missing tag as an answer, not a failure.
    bool shows(const std::string& tag) { return ui::Inspector(host()).find(tag).has_value(); }
    // The view of kind `kind` inside the one tagged `tag`.
    ui::InspectedView part(const std::string& tag, const std::string& kind) {
        const auto found = find(tag).findKind(kind);
        if (found.empty()) {
            ADD_FAILURE() << "no " << kind << " in " << tag;
            return find(tag);
        }
        return found.front();
    }
    // The pop-up button of the picker tagged `tag`.
    ui::InspectedView popUp(const std::string& tag) {
        // The picker's own view is returned when no button is found, after recording the failure.
        const auto button = find(tag).find("popUpButton");
        if (!button) ADD_FAILURE() << "no pop-up button in " << tag;
        return button ? *button : find(tag);
    }
    // The option the pop-up button shows.
    std::string shownOption(const std::string& tag) {
        const auto texts = popUp(tag).findKind("text");
        return texts.empty() ? "?" : texts.front().text().value_or("?");
    }
    std::string fieldText(const std::string& tag) {
        return part(tag, "textField").text().value_or("?");
    }
    // A toggle's state as accessibility reads it.
    std::string toggleValue(const std::string& tag) {
        return find(tag).accessibilityValue().value_or("?");
    }

    void click(const std::string& tag) {
        // An ASSERT in a void helper returns from the helper only; the caller's later checks then
        // fail on their own.
        ASSERT_TRUE(person.click(number(), tag)) << tag;
        runtime.runUntilIdle();
    }
    // Moves onto the point of the settings window (its content's coordinates) and clicks.
    void clickAt(ui::CGPoint local) {
        // Content coordinates become screen coordinates. Resting for 0 ms places the pointer
        // without waiting.
        const auto at = person.globalPoint(number(), local);
        ASSERT_TRUE(at);
        person.rest(*at, 0ms);
        person.click();
        runtime.runUntilIdle();
    }
    void clickCentre(const ui::InspectedView& view) {
        const auto f = view.frame();
        clickAt({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
    }
    // Clicks the text `text` shown inside the view tagged `tag`.
    void clickText(const std::string& tag, const std::string& text) {
        const auto shown = find(tag).findText(text);
        ASSERT_TRUE(shown) << text << " in " << tag;
        clickCentre(*shown);
    }
    // Panes are chosen by clicking their toolbar item, the same way a person would.
    void showPane(const std::string& identifier) {
        click(SettingsWindowController::toolbarItemTag(identifier));
    }
    // Focuses the row's field, deletes what it shows and types `text`, without Return.
    void retype(const std::string& tag, const std::string& text) {
        clickCentre(part(tag, "textField"));
        // The count is taken before any key is pressed; one backspace per character of the current
        // text empties the field.
        for (std::size_t n = fieldText(tag).size(); n > 0; --n)
            person.press(ui::keycode::deleteBackward);
        person.type(text);
        runtime.runUntilIdle();
    }

    static AppSettings& settings() { return AppSettings::shared(); }

    // The login item's error label shows this error's description verbatim, so that description is
    // what the tests read back.
    const NSError denied{"SMAppServiceErrorDomain", 1, "Operation not permitted"};
};

TEST_F(SettingsWindowTest, TheFirstChoiceMakesTheWindowOnGeneralAboveOthersAndAReopenShowsItAgain) {
    launch(true);
    // Another application comes forward first, so the choice of Settings must itself bring this
    // one to the front.
    world.activate(finder);
    runtime.runUntilIdle();
    // Counted beforehand, so exactly one added window shows the window is made by the first
    // choice.
    const auto windowsBefore = world.windowServer().ownWindows()->windows().size();

    chooseSettings();
    // The address is kept to prove that the reopen reuses the same controller.
    SettingsWindowController* const made = &controller();
    const auto window = controller().window();
    ASSERT_TRUE(window);
    EXPECT_EQ(world.windowServer().ownWindows()->windows().size(), windowsBefore + 1) << "made on first use";
    EXPECT_EQ(controller().selectedPaneIdentifier(), "general");
    EXPECT_EQ(window->title(), "General");
    // A floating level keeps the window above ordinary windows of other applications.
    EXPECT_EQ(window->level(), appkit::NSFloatingWindowLevel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(world.frontmost(), own);
    EXPECT_TRUE(controller().isToolbarShown());
    EXPECT_TRUE(controller().options().animated);
    EXPECT_EQ(controller().options().style, platform::settingswindow::ToolbarStyle::preferences);
    std::vector<std::string> titles;
    for (const auto& pane : controller().panes()) {
        titles.push_back(pane.identifier + " " + pane.title);
        // Every pane needs a toolbar icon backed by a real CGImage.
        EXPECT_TRUE(pane.toolbarIcon && pane.toolbarIcon->cgImage()) << pane.identifier;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"general General", "preview Preview",
                                                "permissions Permissions"}));
    // The pane: a form 500 points wide, its sections in order under their headers.
    EXPECT_EQ(window->frame().size.width, 500);
    EXPECT_EQ(window->contentView()->frame().size, window->contentView()->fittingSize())
        << "the content keeps its size under the title bar";
    // The frame is the content's fitting height plus 28 points of title bar.
    EXPECT_EQ(window->frame().size.height, window->contentView()->frame().size.height + 28);
    // Starting at -1 lets the first header pass. Each later header must sit lower, at a greater y,
    // in the form.
    double lastTop = -1;
    for (const char* header : {"Hover", "Startup", "Behavior"}) {
        const auto text = ui::Inspector(host()).findText(header);
        ASSERT_TRUE(text) << header;
        EXPECT_GT(text->frame().origin.y, lastTop) << header;
        lastTop = text->frame().origin.y;
    }
    // The reset button comes after the last section.
    EXPECT_GT(find(tag::resetToDefaults).frame().origin.y, lastTop);

    // The Permissions pane is left selected before the close, so the reopen can show the pane
    // shown last.
    showPane("permissions");
    ASSERT_TRUE(person.pressCloseButton(number()));
    runtime.runUntilIdle();
    EXPECT_FALSE(window->isVisible());

    // Another application is brought to the front again, so the second choice must also activate
    // this one.
    world.activate(finder);
    runtime.runUntilIdle();
    chooseSettings();
    EXPECT_EQ(&controller(), made) << "kept for the run";
    EXPECT_EQ(controller().window(), window);
    EXPECT_EQ(world.windowServer().ownWindows()->windows().size(), windowsBefore + 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller().selectedPaneIdentifier(), "permissions");
    EXPECT_EQ(window->title(), "Permissions");
    EXPECT_EQ(window->level(), appkit::NSFloatingWindowLevel);
    EXPECT_EQ(world.frontmost(), own);
}

TEST_F(SettingsWindowTest, ASymbolTheSystemLacksGivesAnEmptyToolbarImage) {
    // A known symbol gives a drawable image. An unknown one still gives an image, but with no
    // CGImage behind it.
    const auto known = vistrel::settingsToolbarImage("gearshape");
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->cgImage());
    const auto missing = vistrel::settingsToolbarImage("no.such.symbol");
    ASSERT_TRUE(missing) << "an image all the same";
    EXPECT_FALSE(missing->cgImage());
}

TEST_F(SettingsWindowTest, TheLargePreviewDelayRowIsDisabledWhileItsToggleIsOff) {
    launch(true);
    chooseSettings();
    showPane("preview");
    // The toggle starts off, which disables the whole delay row, slider included, while the other
    // rows stay enabled.
    ASSERT_FALSE(settings().showFullSizePreview());
    EXPECT_FALSE(find(tag::fullSizeDelay).isEnabled());
    EXPECT_FALSE(part(tag::fullSizeDelay, "slider").isEnabled());
    EXPECT_TRUE(find(tag::thumbnailWidth).isEnabled());
    EXPECT_EQ(fieldText(tag::fullSizeDelay), "0.50");

    // Disabled takes no input: neither the slider nor the field.
    const auto track = part(tag::fullSizeDelay, "slider").frame();
    clickAt({track.origin.x + track.size.width - 1, track.origin.y + track.size.height / 2});
    clickCentre(part(tag::fullSizeDelay, "textField"));
    // A disabled field cannot take focus, and neither click writes the delay key.
    EXPECT_FALSE(part(tag::fullSizeDelay, "textField").isFocused());
    EXPECT_FALSE(settings().defaults().objectForKey(AppSettings::Keys::fullSizeDelay));

    click(tag::showFullSizePreview);
    EXPECT_TRUE(settings().showFullSizePreview());
    EXPECT_EQ(toggleValue(tag::showFullSizePreview), "1");
    EXPECT_TRUE(find(tag::fullSizeDelay).isEnabled()) << "at once";
    EXPECT_TRUE(part(tag::fullSizeDelay, "slider").isEnabled());
    EXPECT_FALSE(settings().defaults().objectForKey(AppSettings::Keys::fullSizeDelay))
        << "the delay is not written by the toggle";
    // With the row enabled, the same click on the track's right end now stores 2.0, which the
    // field shows with two decimals.
    clickAt({track.origin.x + track.size.width - 1, track.origin.y + track.size.height / 2});
    EXPECT_EQ(settings().fullSizeDelay(), 2.0);
    EXPECT_EQ(fieldText(tag::fullSizeDelay), "2.00");

    // Turning the toggle off again disables the row at once.
    click(tag::showFullSizePreview);
    EXPECT_FALSE(find(tag::fullSizeDelay).isEnabled());
}

TEST_F(SettingsWindowTest, AFailedRegistrationTurnsTheToggleOffAndShowsTheErrorUntilTheNextApply) {
    launch(true);
    chooseSettings();
    std::vector<std::string> order;
    // Records each change of the error together with the number of login-item calls made so far.
    // This shows the clearing comes before the next attempt.
    auto watch = settings().changes().subscribe([&](AppSettings::Property property) {
        if (property != AppSettings::Property::lastLaunchAtLoginError) return;
        order.push_back(
            std::string(settings().lastLaunchAtLoginError() ? "error shown" : "cleared") +
            " after " + std::to_string(world.loginItems().calls().size()) + " calls");
    });

    world.loginItems().failRegister(denied);
    click(tag::launchAtLogin);
    EXPECT_FALSE(settings().launchAtLogin());
    EXPECT_EQ(toggleValue(tag::launchAtLogin), "0");
    // The failure adds a label row holding an orange warning symbol and the error's own text, both
    // in caption size.
    ASSERT_TRUE(shows(tag::launchAtLoginError));
    const auto text = part(tag::launchAtLoginError, "text");
    const auto symbol = part(tag::launchAtLoginError, "image");
    EXPECT_EQ(text.text(), "Operation not permitted") << "shown verbatim";
    EXPECT_EQ(text.textKey(), "");
    EXPECT_EQ(symbol.symbol(), "exclamationmark.triangle.fill");
    for (const auto& view : {text, symbol}) {
        EXPECT_EQ(view.foreground(), resolved(ui::Paint::orange()));
        EXPECT_EQ(view.font(), ui::Font::textStyle(ui::TextStyle::caption));
    }
    // The failed attempt is a register followed by an unregister, and it leaves the toggle off.
    EXPECT_EQ(world.loginItems().calls(), (std::vector<std::string>{"register", "unregister"}));

    // The next change removes the label before its attempt; a success leaves none.
    world.loginItems().failRegister(std::nullopt);
    order.clear();
    click(tag::launchAtLogin);
    // After two calls the label is cleared, and only then does the third call, the new register,
    // happen.
    EXPECT_EQ(order, std::vector<std::string>{"cleared after 2 calls"});
    EXPECT_FALSE(shows(tag::launchAtLoginError));
    EXPECT_EQ(toggleValue(tag::launchAtLogin), "1");
    // The successful register leaves the toggle on and no label.
    EXPECT_TRUE(world.loginItems().registered());

    // The reset while registered: unregistered at once, the toggle off.
    click(tag::resetToDefaults);
    EXPECT_EQ(toggleValue(tag::launchAtLogin), "0");
    EXPECT_FALSE(world.loginItems().registered());
    EXPECT_EQ(world.loginItems().calls().back(), "unregister");

    // Failing again, then the reset: unregistered, the toggle off, the label gone.
    world.loginItems().failRegister(denied);
    click(tag::launchAtLogin);
    ASSERT_TRUE(shows(tag::launchAtLoginError));
    click(tag::resetToDefaults);
    EXPECT_FALSE(shows(tag::launchAtLoginError));
    EXPECT_EQ(toggleValue(tag::launchAtLogin), "0");
    EXPECT_FALSE(world.loginItems().registered());
    EXPECT_EQ(world.loginItems().calls().back(), "unregister");
    // Ends the subscription before `order`, which its callback captures by reference, goes out of
    // scope.
    watch.cancel();
}

TEST_F(SettingsWindowTest, AFailedUnregistrationShowsNothing) {
    launch(true);
    chooseSettings();
    click(tag::launchAtLogin);
    ASSERT_TRUE(world.loginItems().registered());
    // Unregistering now fails while the toggle is on.
    world.loginItems().failUnregister(denied);
    click(tag::launchAtLogin);
    EXPECT_EQ(toggleValue(tag::launchAtLogin), "0");
    // Even so, the toggle reads off and no error label appears.
    EXPECT_FALSE(shows(tag::launchAtLoginError));
}

TEST_F(SettingsWindowTest, ANumberTypedWithoutReturnIsStoredWhenAnotherPaneIsChosen) {
    launch(true);
    chooseSettings();
    // A value typed without Return is taken when the pane changes, not as the keys arrive.
    retype(tag::hoverDelay, "0.9");
    showPane("preview");
    EXPECT_EQ(settings().hoverDelay(), 0.9);
    // The same holds for an integer field on the Preview pane.
    retype(tag::thumbnailWidth, "250");
    showPane("general");
    EXPECT_EQ(settings().thumbnailWidth(), 250);
    // Back on General the row is made again from the model, so it shows the stored value to two
    // places rather than the typed text.
    EXPECT_EQ(fieldText(tag::hoverDelay), "0.90") << "a row made again starts from the value";
}

// Each option of the two pickers, chosen by a click: the raw string stored under the key.
TEST_F(SettingsWindowTest, EachPickerOptionStoresItsCaseAsTheRawString) {
    struct Case {
        const char* name;
        const char* picker;
        std::string_view key;
        const char* option;
        const char* stored;
    };
    // The last option for each picker is System and Classic, the values checked after the loop.
    const Case cases[] = {
        {"dark theme", tag::panelTheme, AppSettings::Keys::panelTheme, "Dark", "dark"},
        {"light theme", tag::panelTheme, AppSettings::Keys::panelTheme, "Light", "light"},
        {"classic theme", tag::panelTheme, AppSettings::Keys::panelTheme, "Classic", "classic"},
        {"system theme", tag::panelTheme, AppSettings::Keys::panelTheme, "System", "system"},
        {"traffic lights", tag::controlButtonStyle, AppSettings::Keys::controlButtonStyle,
         "Traffic Light", "trafficLight"},
        {"hidden buttons", tag::controlButtonStyle, AppSettings::Keys::controlButtonStyle, "Hidden",
         "hidden"},
        {"classic buttons", tag::controlButtonStyle, AppSettings::Keys::controlButtonStyle,
         "Classic", "classic"},
    };
    launch(true);
    chooseSettings();
    showPane("preview");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control-button style is a pop-up with a floating menu; the theme picker's options
        // are clicked directly as text.
        const bool isPopUp = std::string(c.picker) == tag::controlButtonStyle;
        if (isPopUp) {
            // The button's frame is read before the click, so the menu's position can be checked
            // against it.
            const auto button = popUp(c.picker).frame();
            clickCentre(popUp(c.picker));
            // The menu floats: a window of its own over the form, under the button, with a
            // check mark on the option shown; nothing of it is laid out in the form.
            const auto open = world.menus().openMenu();
            ASSERT_TRUE(open);
            EXPECT_FALSE(find(c.picker).find("menu"));
            // The option's text appears in the form only when it is the option the pop-up already
            // shows.
            EXPECT_EQ(find(c.picker).findText(c.option).has_value(),
                      shownOption(c.picker) == c.option);
            const auto windows = world.windowServer().ownWindows();
            const auto menu = windows->globalFrame(windows->window(open->window)->state);
            // The button's bottom-left corner in screen coordinates; the menu's origin must lie 2
            // points below it.
            const auto below = person.globalPoint(
                number(), {button.origin.x, button.origin.y + button.size.height});
            ASSERT_TRUE(below);
            EXPECT_NEAR(menu.origin.x, below->x, 0.5);
            EXPECT_NEAR(menu.origin.y, below->y + 2, 0.5);
            // The menu window must sit above the floating settings window.
            EXPECT_GT(windows->window(open->window)->state.level,
                      windows->window(number())->state.level);
            ASSERT_TRUE(person.chooseMenuItem(c.option));
            runtime.runUntilIdle();
            EXPECT_FALSE(world.menus().openMenu()) << "the menu closes";
            EXPECT_EQ(shownOption(c.picker), c.option);
        } else {
            clickText(c.picker, c.option);
        }
        // Each choice stores its case's raw string under the key; for example, "Traffic Light"
        // becomes "trafficLight".
        EXPECT_EQ(settings().defaults().stringForKey(c.key), c.stored);
    }
    // After the loop the model reads the last choice made in each picker.
    EXPECT_EQ(settings().panelTheme(), vistrel::PanelTheme::system);
    EXPECT_EQ(settings().controlButtonStyle(), vistrel::WindowControlButtonStyle::classic);
}

TEST_F(SettingsWindowTest, ThePermissionRowsFollowTheGrantsWhileThePaneIsOpen) {
    // Screen recording is missing from launch, so its row starts orange.
    world.permissions().setScreenCaptureGranted(false);
    launch(true);
    // SystemSettings records which privacy pane a deep link opens.
    sim::SystemSettings system(world, world.permissions());
    chooseSettings();
    showPane("permissions");

    auto icon = [&](const char* row) { return part(row, "image"); };
    EXPECT_EQ(icon(tag::accessibilityRow).symbol(), "checkmark.circle.fill");
    EXPECT_EQ(icon(tag::accessibilityRow).foreground(), resolved(ui::Paint::green()));
    EXPECT_EQ(icon(tag::screenRecordingRow).symbol(), "exclamationmark.circle.fill");
    EXPECT_EQ(icon(tag::screenRecordingRow).foreground(), resolved(ui::Paint::orange()));
    EXPECT_TRUE(find(tag::screenRecordingRow).findText("Draws the window thumbnails."));

    // The row's button opens the Screen Recording pane and counts as a request, while the settings
    // window stays open.
    clickText(tag::screenRecordingRow, "Open Settings");
    EXPECT_EQ(system.shownPane(), "Privacy_ScreenCapture");
    EXPECT_TRUE(delegate->permissions()->didRequestScreenRecording());
    EXPECT_TRUE(controller().window()->isVisible());

    // Given in System Settings: the poll finds it and the row turns green.
    world.permissions().setScreenCaptureGranted(true);
    // With a grant missing the poll runs every second, so the new grant is read within 2 s.
    ASSERT_TRUE(
        runtime.runUntil([&] { return delegate->permissions()->screenRecordingGranted(); }, 2s));
    // The open pane updates its row without being reopened.
    EXPECT_EQ(icon(tag::screenRecordingRow).symbol(), "checkmark.circle.fill");
    EXPECT_EQ(icon(tag::screenRecordingRow).foreground(), resolved(ui::Paint::green()));

    // A granted row still opens its pane; a revoked grant turns its row orange again.
    clickText(tag::accessibilityRow, "Open Settings");
    EXPECT_EQ(system.shownPane(), "Privacy_Accessibility");
    world.permissions().setAccessibilityEnabled(false);
    // With both grants present, passes come every four seconds, so 5 s is enough to read the
    // revocation.
    ASSERT_TRUE(
        runtime.runUntil([&] { return !delegate->permissions()->accessibilityGranted(); }, 5s));
    EXPECT_EQ(icon(tag::accessibilityRow).symbol(), "exclamationmark.circle.fill");
}

TEST_F(SettingsWindowTest, ShowOnboardingAgainRaisesTheOpenOnboardingWindowOrOpensOne) {
    // The check that follows asserts that launch(false) leaves an onboarding window open.
    launch(false);
    const auto onboarding = delegate->onboardingWindow();
    ASSERT_TRUE(onboarding);
    chooseSettings();
    showPane("permissions");
    ASSERT_TRUE(controller().window()->isKeyWindow());

    // The open onboarding window is raised and made key; no second one is made.
    click(tag::showOnboardingAgain);
    EXPECT_EQ(delegate->onboardingWindow(), onboarding) << "no second window";
    EXPECT_TRUE(onboarding->isKeyWindow());
    EXPECT_TRUE(controller().window()->isVisible()) << "the settings window stays open";
    // Counts visible own windows that carry the onboarding title; exactly one must exist.
    std::size_t onboardingWindows = 0;
    for (const auto& w : world.windowServer().ownWindows()->visibleWindows())
        onboardingWindows += w.state.title == AppDelegate::kOnboardingWindowTitle;
    EXPECT_EQ(onboardingWindows, 1u);

    // Closed, the next request opens a new one.
    ASSERT_TRUE(
        person.pressCloseButton(static_cast<platform::cg::CGWindowID>(onboarding->windowNumber())));
    runtime.runUntilIdle();
    // Closing the window makes the delegate forget it.
    ASSERT_FALSE(delegate->onboardingWindow());
    // Settings is chosen again before the click, and this time a new onboarding window opens.
    chooseSettings();
    click(tag::showOnboardingAgain);
    ASSERT_TRUE(delegate->onboardingWindow());
    EXPECT_NE(delegate->onboardingWindow(), onboarding);
    EXPECT_TRUE(delegate->onboardingWindow()->isVisible());
}

TEST_F(SettingsWindowTest, TheResetShowsEveryDefaultWhileAFocusedFieldKeepsItsText) {
    launch(true);
    chooseSettings();
    // Values written elsewhere show at once in the rows on screen.
    settings().setHoverDelay(0.8);
    settings().setAnimationEnabled(false);
    settings().setShowMinimizedWindows(false);
    EXPECT_EQ(fieldText(tag::hoverDelay), "0.80");
    EXPECT_EQ(toggleValue(tag::animationEnabled), "0");
    click(tag::resetToDefaults);
    // The reset restores the defaults: 0.40 for the hover delay and both toggles on.
    EXPECT_EQ(fieldText(tag::hoverDelay), "0.40");
    EXPECT_EQ(toggleValue(tag::animationEnabled), "1");
    EXPECT_EQ(toggleValue(tag::showMinimizedWindows), "1");

    settings().setPanelTheme(vistrel::PanelTheme::dark);
    settings().setControlButtonStyle(vistrel::WindowControlButtonStyle::hidden);
    settings().setThumbnailWidth(300);
    settings().setThumbnailHeight(200);
    settings().setShowFullSizePreview(true);
    settings().setFullSizeDelay(1.5);
    settings().setPreviewVerticalGap(-20);
    settings().setPreviewStageManagerGroups(false);
    // Retyping leaves the field focused, with "0.9" not yet committed.
    retype(tag::hoverDelay, "0.9");
    ASSERT_TRUE(part(tag::hoverDelay, "textField").isFocused());

    click(tag::resetToDefaults);
    // While focused, the field keeps its text even though the model now reads the default 0.4.
    EXPECT_EQ(fieldText(tag::hoverDelay), "0.9") << "the typed text stays while focused";
    EXPECT_EQ(settings().hoverDelay(), 0.4);
    EXPECT_TRUE(settings().previewStageManagerGroups());

    // The Preview pane is built after the reset and shows every default: 200 by 130, the toggle
    // off with its delay row disabled at 0.50, a gap of 12 and Classic buttons.
    showPane("preview");
    EXPECT_EQ(fieldText(tag::thumbnailWidth), "200");
    EXPECT_EQ(fieldText(tag::thumbnailHeight), "130");
    EXPECT_EQ(toggleValue(tag::showFullSizePreview), "0");
    EXPECT_EQ(fieldText(tag::fullSizeDelay), "0.50");
    EXPECT_FALSE(find(tag::fullSizeDelay).isEnabled());
    EXPECT_EQ(fieldText(tag::previewVerticalGap), "12");
    EXPECT_EQ(shownOption(tag::controlButtonStyle), "Classic");
    EXPECT_EQ(settings().panelTheme(), vistrel::PanelTheme::system);
}

}  // namespace
