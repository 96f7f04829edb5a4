// The accessibility prompt and System Settings on the simulated machine: the prompt's dialog
// above the application's windows, its two answers, and privacy-pane addresses bringing the
// System Settings window forward; the grant itself never changes here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cf/Boolean.h"
#include "platform/foundation/NSURL.h"
#include "sim/WindowDrawing.h"
#include "sim/systemsettings/SystemSettings.h"
#include "tests/support/DesktopFixture.h"

namespace sim {
namespace {

namespace cf = platform::cf;

class SystemSettingsTest : public testsupport::DesktopFixture {
  protected:
    SystemSettingsTest() { world.permissions().setAccessibilityEnabled(false); }
    bool askWithPrompt() {
        auto options = cf::makeDictionary(
            {{std::string(platform::ax::kAXTrustedCheckOptionPrompt), cf::makeBoolean(true)}});
        return platform::ax::AXIsProcessTrustedWithOptions(options);
    }
    void open(const std::string& address) {
        auto url = platform::foundation::NSURL::URLWithString(address);
        ASSERT_TRUE(url);
        platform::appkit::openURL(platform::appkit::NSWorkspace::shared(), *url);
    }
    std::optional<std::string> frontName() {
        const auto front = world.frontmost();
        if (!front) return std::nullopt;
        return world.process(*front)->name;
    }

    SystemSettings system{world, world.permissions()};
};

TEST_F(SystemSettingsTest, ThePromptShowsOneDialogAboveFloatingWindowsAndLeavesTheGrant) {
    EXPECT_FALSE(askWithPrompt());
    EXPECT_FALSE(askWithPrompt());  // a second prompt while one shows adds nothing

    ASSERT_TRUE(system.promptWindow());
    EXPECT_EQ(system.promptsShown(), 1);
    const auto dialog = world.window(*system.promptWindow());
    ASSERT_TRUE(dialog);
    EXPECT_GT(dialog->level, 3);  // over the floating level
    EXPECT_EQ(frontName(), "universalAccessAuthWarn");
    EXPECT_EQ(world.process(*world.frontmost())->policy,
              platform::appkit::NSApplicationActivationPolicyProhibited)
        << "an agent: the menu bar shows no name of it";
    // Drawn as a system alert: its message and its two buttons, the default one in blue at the
    // bottom right.
    ASSERT_TRUE(dialog->alert);
    EXPECT_EQ(dialog->alert->message, kPromptMessage);
    EXPECT_EQ(dialog->alert->buttons, (std::vector<std::string>{"Open System Settings", "Deny"}));
    const auto picture = drawWindow(drawnWindow(*dialog, Colour{}));
    ASSERT_TRUE(picture);
    const auto button = picture->pixel(picture->width() - 24, picture->height() - 31);
    EXPECT_GT(button.b, 200);
    EXPECT_LT(button.r, 60);
    EXPECT_FALSE(platform::ax::AXIsProcessTrusted());

    // Without asking, no prompt.
    EXPECT_TRUE(system.denyPrompt());
    platform::ax::AXIsProcessTrusted();
    EXPECT_FALSE(system.promptWindow());
    EXPECT_FALSE(world.window(dialog->id));
}

TEST_F(SystemSettingsTest, FollowingThePromptOpensThePrivacyPaneAndAnAddressBringsItForward) {
    askWithPrompt();
    ASSERT_TRUE(system.openSettingsFromPrompt());
    EXPECT_FALSE(system.promptWindow());
    ASSERT_TRUE(system.settingsWindow());
    EXPECT_EQ(system.shownPane(), "Privacy_Accessibility");
    const auto window = *system.settingsWindow();

    world.activate(world.launchApp(AppDescription::finder()));
    open("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");

    EXPECT_EQ(system.settingsWindow(), window);  // the same window, forward
    EXPECT_EQ(system.shownPane(), "Privacy_ScreenCapture");
    EXPECT_EQ(frontName(), "System Settings");
    EXPECT_FALSE(platform::ax::AXIsProcessTrusted());
}

TEST_F(SystemSettingsTest, AnyOtherAddressOpensNoPane) {
    for (const char* address :
         {"https://orbelle.example/",
          "x-apple.systempreferences:com.apple.preference.security?Privacy_",
          "x-apple.systempreferences:com.apple.preference.security?Privacy_X;ls"}) {
        SCOPED_TRACE(address);
        open(address);
        EXPECT_FALSE(system.settingsWindow());
    }
}

}  // namespace
}  // namespace sim
