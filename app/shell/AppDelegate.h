// The application's delegate: it makes the process an accessory application with its status
// item, watches for requests to show the onboarding, starts the permission monitoring, and then
// starts the system at once (Accessibility granted) or opens the onboarding window and starts
// the system when the onboarding ends. Starting the system, the bootstrap, happens at most once
// a run: the library's tracking, the thumbnail generator, the hover pipeline, and the watch on
// other applications' activation that ends a hover. It owns the onboarding window, raises it
// whenever the application becomes active, and stops everything in order at termination.
//
// Main thread only; one instance for the run, owned through std::shared_ptr (its observers and
// tasks hold it weakly and do nothing once it is gone). While it lives, the shell's activation
// and termination calls go to the shared application.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/OnboardingCoordinator.h"
#include "app/shell/PermissionsManager.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace vistrel {

// Written true when the onboarding is done with (nothing reads it back).
inline constexpr std::string_view kHasCompletedOnboardingKey = "hasCompletedOnboardingV1";

class AppDelegate : public platform::appkit::NSApplicationDelegate,
                    public platform::appkit::NSWindowDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* kOnboardingWindowTitle = "Welcome to Vistrel 2";

    // A new permissions model, not monitoring; nothing else. Make it with std::make_shared.
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // NSApplicationDelegate.
    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;
    // NSWindowDelegate: the onboarding window is closing; the work runs in a main-thread task.
    void windowWillClose(platform::appkit::NSWindow& window) override;

    // Raises the open onboarding window, or makes one at the welcome step and shows it.
    void showOnboardingWindow();
    // Starts the system; every call after the first does nothing.
    void bootstrapApp();
    // The completion of each onboarding: closes the window, then bootstraps (or, after the
    // bootstrap, restarts the pointer monitor). No grant is tested here.
    void onboardingDidComplete();

    const std::shared_ptr<StagePanelCoordinator>& coordinator() const { return coordinator_; }
    const std::shared_ptr<platform::appkit::NSStatusItem>& statusItem() const {
        return statusItem_;
    }
    const std::optional<platform::foundation::NSObjectProtocol>& appActivationObserver() const {
        return appActivationObserver_;
    }
    const std::shared_ptr<PermissionsManager>& permissions() const { return permissions_; }
    const std::shared_ptr<platform::appkit::NSWindow>& onboardingWindow() const {
        return onboardingWindow_;
    }
    bool didBootstrapApp() const { return didBootstrapApp_; }

    // The status item and its menu (StatusMenu.cpp). The item is the application's one
    // permanent way in: a square item with the template icon whose click builds the menu anew
    // (the grants missing now, then the application's rows) and opens it below the item; no
    // menu stays attached, so that every click comes back here.
    //
    // Makes the status item with its image and action; launch calls it once.
    void setupStatusItem();
    // The item's action: builds the menu, attaches it, opens it with a click on the item's
    // button and detaches it again. Without a status item the menu is built and dropped.
    void statusBarClicked();
    // The menu a click opens, for the grants the permissions model holds now (no new check).
    [[nodiscard]] std::shared_ptr<platform::appkit::NSMenu> makeStatusMenu();
    // The warning rows: for each missing grant a disabled warning and its "Open Settings…"
    // row, then a separator; nothing when both grants are there.
    void addPermissionMenuItems(platform::appkit::NSMenu& menu);
    // The menu's actions. The about panel, the settings and the update check activate the
    // application first; the pages and the privacy panes do not.
    void showAboutPanel();
    void openSettings();
    void openFeedbackPage();
    void checkForUpdatesFromMenu();
    void openMoreByOrbelle();
    void openAccessibilitySettings();
    void openScreenRecordingSettings();

  private:
    // Shows the settings window without naming a pane.
    void showSettingsWindow();

    void handleAppActivation(const platform::foundation::NSNotification& notification);
    void handleWindowClosed(const std::shared_ptr<platform::appkit::NSWindow>& window);
    // Ends an onboarding: the bootstrap, or after it a restart of the pointer monitor.
    void finishOnboarding();
    void raiseOnboardingWindow();

    std::shared_ptr<StagePanelCoordinator> coordinator_;
    std::shared_ptr<platform::appkit::NSStatusItem> statusItem_;
    std::optional<platform::foundation::NSObjectProtocol> appActivationObserver_;
    const std::shared_ptr<PermissionsManager> permissions_;
    std::shared_ptr<platform::appkit::NSWindow> onboardingWindow_;
    bool didBootstrapApp_ = false;
};

}  // namespace vistrel
