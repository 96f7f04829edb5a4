/*
 * Implements the shared application. The launched, running and terminated flags order
 * finishLaunching, run and terminate. Activation is learnt from a workspace notification observed
 * from the constructor on. The about panel's content is resolved from the options, then the main
 * bundle, then the running application, and is drawn as a view inside one reused window. Each
 * method reads the installed backend anew and, without one, does nothing or answers false.
 */
#include "platform/appkit/NSApplication.h"

#include <utility>
#include <vector>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/BackendSlot.h"
#include "platform/foundation/NSBundle.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::appkit {

namespace {

constinit cf::BackendSlot<ApplicationBackend> applicationSlot;

// The text under `key` when the option holds one.
std::optional<std::string> textOption(const NSAboutPanelOptions& options, std::string_view key) {
    auto it = options.find(key);
    if (it == options.end()) return std::nullopt;
    // any_cast on a pointer answers null for a value of another type, so such an option falls
    // through to the bundle as if it were absent.
    if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
    return std::nullopt;
}

AboutPanelContent resolveAboutPanel(const NSAboutPanelOptions& options, bool hasIcon) {
    AboutPanelContent content;
    // What no option gives comes from the main bundle, as the platform's panel takes it.
    const auto& bundle = platform::foundation::NSBundle::mainBundle();
    // The name comes from the option, then CFBundleName, then the own process's localized name;
    // with none of these it stays empty.
    if (auto name = textOption(options, NSAboutPanelOptionApplicationName)) {
        content.applicationName = *name;
    } else if (auto named = bundle.stringForInfoDictionaryKey("CFBundleName")) {
        content.applicationName = *named;
    } else if (auto own = NSRunningApplication::currentApplication(); own && own->localizedName()) {
        content.applicationName = *own->localizedName();
    }
    auto shortVersion = textOption(options, NSAboutPanelOptionApplicationVersion);
    if (!shortVersion) shortVersion = bundle.stringForInfoDictionaryKey("CFBundleShortVersionString");
    auto build = textOption(options, NSAboutPanelOptionVersion);
    if (!build) build = bundle.stringForInfoDictionaryKey("CFBundleVersion");
    // Each part is taken from its option first and the bundle second, independently. Short "1.0"
    // with build "3" gives "Version 1.0 (3)", build "3" alone gives "Version 3", and neither
    // leaves the text empty, so the view drops that row.
    if (shortVersion && build) {
        content.version = "Version " + *shortVersion + " (" + *build + ")";
    } else if (shortVersion || build) {
        content.version = "Version " + (shortVersion ? *shortVersion : *build);
    }
    content.credits = textOption(options, NSAboutPanelOptionCredits).value_or("");
    content.hasIcon = hasIcon;
    return content;
}

platform::ui::View aboutPanelView(const AboutPanelContent& content, cf::ImageRef icon) {
    namespace ui = platform::ui;
    std::vector<ui::View> rows;
    // The icon row appears only for a non-null image; the other rows keep the order name, version,
    // credits.
    if (icon) rows.push_back(ui::image(icon).resizable().frame(64, 64).tag("about.icon"));
    rows.push_back(
        ui::verbatim(content.applicationName).font(ui::Font::system(14).bold()).tag("about.name"));
    if (!content.version.empty()) {
        rows.push_back(ui::verbatim(content.version)
                           .font(ui::Font::system(10))
                           .foreground(ui::Paint::secondary())
                           .tag("about.version"));
    }
    if (!content.credits.empty()) {
        rows.push_back(
            ui::verbatim(content.credits).font(ui::Font::system(10)).tag("about.credits"));
    }
    // The 280 by 220 frame is the size of the panel window made in
    // orderFrontStandardAboutPanelWithOptions.
    return ui::vStack(8, ui::HorizontalAlignment::center, std::move(rows))
        .padding(20)
        .frame(280, 220);
}

}  // namespace

void installApplicationBackend(std::shared_ptr<ApplicationBackend> backend) {
    applicationSlot.install(std::move(backend));
}

std::shared_ptr<ApplicationBackend> installedApplicationBackend() {
    return applicationSlot.installed();
}

NSApplication& NSApplication::shared() {
    // The constructor is private, so the lambda calls new itself rather than make_shared.
    static constinit const runtime::ContextSlot<NSApplication> slot{
        [] { return std::shared_ptr<NSApplication>(new NSApplication); }};
    return slot.get();
}

NSApplication::NSApplication() {
    // The workspace announces every activation; the application hears its own.
    activationObserver_ = NSWorkspace::shared().notificationCenter().addObserverForName(
        std::string(NSWorkspaceDidActivateApplicationNotification), nullptr,
        platform::foundation::NSOperationQueue::mainQueue(),
        [this](const platform::foundation::NSNotification& n) {
            // A notification without the key, or with a null application, is ignored; didActivate
            // then drops the activations of other processes.
            const auto* app = n.userInfoValue<NSRunningApplicationRef>(NSWorkspaceApplicationKey);
            if (app && *app) didActivate((*app)->processIdentifier());
        });
}

void NSApplication::didActivate(pid_t pid) {
    const auto backend = installedApplicationBackend();
    // pid 0 is refused first, so a backend answering 0 for no own process never matches it.
    if (!backend || pid == 0 || backend->ownProcessIdentifier() != pid) return;
    if (auto d = delegate()) d->applicationDidBecomeActive();
    platform::foundation::NSNotificationCenter::defaultCenter().postNotificationName(
        std::string(NSApplicationDidBecomeActiveNotification), nullptr);
}

void NSApplication::setDelegate(std::weak_ptr<NSApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy policy) {
    const auto backend = installedApplicationBackend();
    return backend && backend->setActivationPolicy(policy);
}

NSApplicationActivationPolicy NSApplication::activationPolicy() const {
    const auto own = NSRunningApplication::currentApplication();
    return own ? own->activationPolicy() : NSApplicationActivationPolicyRegular;
}

void NSApplication::activateIgnoringOtherApps(bool flag) {
    if (const auto backend = installedApplicationBackend()) backend->activate(flag);
}

bool NSApplication::isActive() const {
    const auto own = NSRunningApplication::currentApplication();
    const auto front = NSWorkspace::shared().frontmostApplication();
    // False when either the own application or the frontmost one is unknown.
    return own && front && *own == *front;
}

void NSApplication::finishLaunching() {
    // std::exchange answers the old flag, so the delegate hears did-finish-launching once, even
    // when run follows an explicit call.
    if (std::exchange(launched_, true)) return;
    if (auto d = delegate()) d->applicationDidFinishLaunching();
}

void NSApplication::run() {
    // After terminate, run returns at once; nothing here clears terminated_.
    if (terminated_) return;
    running_ = true;
    finishLaunching();
    const auto backend = installedApplicationBackend();
    // running_ is read again because the delegate's did-finish-launching may have called
    // terminate; the loop's predicate then ends it after whichever job calls terminate.
    if (backend && running_) backend->runMainLoop([this] { return running_; });
}

void NSApplication::terminate() {
    if (std::exchange(terminated_, true)) return;
    // The delegate hears will-terminate while isRunning is still true.
    if (auto d = delegate()) d->applicationWillTerminate();
    running_ = false;
    if (const auto backend = installedApplicationBackend()) backend->terminated();
}

void NSApplication::orderFrontStandardAboutPanelWithOptions(const NSAboutPanelOptions& options) {
    // A non-null image under the icon key wins over the application icon; a null or wrongly typed
    // value falls back to it.
    cf::ImageRef icon = icon_;
    if (auto it = options.find(NSAboutPanelOptionApplicationIcon); it != options.end()) {
        if (const auto* given = std::any_cast<cf::ImageRef>(&it->second); given && *given) {
            icon = *given;
        }
    }
    const AboutPanelContent content = resolveAboutPanel(options, icon != nullptr);
    // The window is made once, and with released-when-closed off a later call shows the same panel
    // again.
    if (!aboutPanel_) {
        aboutPanel_ =
            std::make_shared<NSWindow>(platform::cg::CGRect{{0, 0}, {280, 220}},
                                       NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
        aboutPanel_->setReleasedWhenClosed(false);
        aboutPanel_->center();
    }
    aboutPanel_->setTitle("");
    // The content view is replaced on every call, so new options show in the same window.
    aboutPanel_->setContentView(std::make_shared<NSHostingView>(aboutPanelView(content, icon)));
    aboutPanel_->makeKeyAndOrderFront();
    if (const auto backend = installedApplicationBackend()) backend->aboutPanelShown(content);
}

}  // namespace platform::appkit
