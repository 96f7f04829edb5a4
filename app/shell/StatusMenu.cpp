// The delegate's status item and its menu: the item's icon and action, the menu built on each
// click, and the actions behind the menu's rows.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/shell/AppDelegate.h"
#include "app/shell/MakerPages.h"
#include "app/shell/UpdateManager.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/URLOpening.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace foundation = platform::foundation;

namespace {

constexpr std::string_view kStatusIconName = "StatusIcon";
constexpr std::string_view kStatusIconSymbol = "square.stack.3d.up";
constexpr const char* kStatusIconDescription = "Vistrel";

// The warning sign in its text presentation (U+26A0 U+FE0E), then a space.
constexpr const char* kAccessibilityWarning = "\u26a0\ufe0e Accessibility not granted";
constexpr const char* kScreenRecordingWarning = "\u26a0\ufe0e Screen Recording not granted";
constexpr const char* kOpenSettings = "Open Settings\u2026";

// Opens a page of the maker's in the default browser; an address that does not parse opens
// nothing, and what the opening answers is not looked at.
void openPage(std::string_view address) {
    const auto url = foundation::NSURL::URLWithString(address);
    if (!url) return;
    (void)appkit::openURL(appkit::NSWorkspace::shared(), *url);
}

void activateApplication() { appkit::NSApplication::shared().activateIgnoringOtherApps(true); }

// The delegate's method as an action; it runs only while the delegate lives (the item and the
// menu hold their target weakly, and so does the action).
appkit::Selector delegateAction(std::string name, const std::weak_ptr<AppDelegate>& delegate,
                                void (AppDelegate::*method)()) {
    return {std::move(name), [delegate, method] {
                if (const auto self = delegate.lock()) (self.get()->*method)();
            }};
}

}  // namespace

void AppDelegate::setupStatusItem() {
    auto item = appkit::NSStatusBar::systemStatusBar().statusItemWithLength(
        appkit::NSSquareStatusItemLength);
    // The bundle's artwork; without it the system's symbol; without that no image at all.
    std::shared_ptr<appkit::NSImage> image = appkit::NSImage::imageNamed(kStatusIconName);
    if (!image) {
        image = appkit::NSImage::imageWithSystemSymbolName(kStatusIconSymbol,
                                                           std::string(kStatusIconDescription));
    }
    if (image) image->setTemplate(true);
    // An item without a button gets no image and no action, and cannot be clicked.
    if (auto* button = item->button()) {
        button->setImage(std::move(image));
        if (const auto shown = button->image()) {
            shown->setAccessibilityDescription(kStatusIconDescription);
        }
        button->setAction(
            delegateAction("statusBarClicked:", weak_from_this(), &AppDelegate::statusBarClicked));
        button->setTarget(weak_from_this());
    }
    statusItem_ = std::move(item);
}

void AppDelegate::statusBarClicked() {
    const auto menu = makeStatusMenu();
    if (!statusItem_) return;  // built and dropped
    // Attached only for the click that opens it: the open menu goes on tracking by itself, and
    // with no menu attached the next click reaches this action again and builds a fresh one.
    statusItem_->setMenu(menu);
    if (auto* button = statusItem_->button()) button->performClick();
    statusItem_->setMenu(nullptr);
}

std::shared_ptr<appkit::NSMenu> AppDelegate::makeStatusMenu() {
    auto menu = std::make_shared<appkit::NSMenu>();
    addPermissionMenuItems(*menu);
    const auto add = [&](const char* title, std::string name, void (AppDelegate::*method)(),
                         const char* key) {
        menu->addItemWithTitle(title, delegateAction(std::move(name), weak_from_this(), method),
                               key)
            ->setTarget(weak_from_this());
    };
    add("About Vistrel 2", "showAboutPanel:", &AppDelegate::showAboutPanel, "");
    add("Settings\u2026", "openSettings:", &AppDelegate::openSettings, ",");
    add("Send Feedback", "openFeedbackPage:", &AppDelegate::openFeedbackPage, "");
    add("Check for Updates", "checkForUpdatesFromMenu:", &AppDelegate::checkForUpdatesFromMenu, "");
    add("More by Orbelle Software", "openMoreByOrbelle:", &AppDelegate::openMoreByOrbelle, "");
    menu->addItem(appkit::NSMenuItem::separatorItem());
    // No target: the action goes up the responder chain to the application.
    menu->addItemWithTitle("Quit Vistrel 2", appkit::terminateSelector(), "q");
    return menu;
}

void AppDelegate::addPermissionMenuItems(appkit::NSMenu& menu) {
    // The grants as the model holds them (it keeps them current by polling and on activation).
    const bool accessibility = permissions_->accessibilityGranted();
    const bool screenRecording = permissions_->screenRecordingGranted();
    const auto addWarning = [&](const char* warning, std::string name,
                                void (AppDelegate::*open)()) {
        menu.addItemWithTitle(warning, std::nullopt, "")->setEnabled(false);
        menu.addItemWithTitle(kOpenSettings,
                              delegateAction(std::move(name), weak_from_this(), open), "")
            ->setTarget(weak_from_this());
    };
    if (!accessibility) {
        addWarning(kAccessibilityWarning,
                   "openAccessibilitySettings:", &AppDelegate::openAccessibilitySettings);
    }
    if (!screenRecording) {
        addWarning(kScreenRecordingWarning,
                   "openScreenRecordingSettings:", &AppDelegate::openScreenRecordingSettings);
    }
    if (!accessibility || !screenRecording) menu.addItem(appkit::NSMenuItem::separatorItem());
}

void AppDelegate::showAboutPanel() {
    activateApplication();
    auto& application = appkit::NSApplication::shared();
    auto& bundle = foundation::NSBundle::mainBundle();
    const std::optional<std::string> iconFile =
        bundle.stringForInfoDictionaryKey("CFBundleIconFile");
    // The application's icon; without one the bundle's icon file; without that no icon option.
    platform::cf::ImageRef icon = application.applicationIconImage();
    if (!icon && iconFile) {
        if (const auto resource = appkit::imageForResource(bundle, *iconFile)) {
            icon = resource->cgImage();
        }
    }
    appkit::NSAboutPanelOptions options;
    if (icon) options.emplace(std::string(appkit::NSAboutPanelOptionApplicationIcon), icon);
    application.orderFrontStandardAboutPanelWithOptions(options);
}

void AppDelegate::openSettings() {
    activateApplication();
    showSettingsWindow();
}

void AppDelegate::showSettingsWindow() {
    // The settings window is shown here (the lazily made settings-window controller, no pane).
}

void AppDelegate::openFeedbackPage() { openPage(kMakerContactPage); }

void AppDelegate::openMoreByOrbelle() { openPage(kMakerHomePage); }

void AppDelegate::checkForUpdatesFromMenu() {
    auto& updates = UpdateManager::shared();
    activateApplication();
    (void)updates.updaterController().checkForUpdates();  // the rest is the framework's
}

void AppDelegate::openAccessibilitySettings() { permissions_->openAccessibilitySettings(); }

void AppDelegate::openScreenRecordingSettings() { permissions_->openScreenRecordingSettings(); }

}  // namespace vistrel
