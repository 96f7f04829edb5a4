/*
 * Runs launch, bootstrap, onboarding and termination for the delegate. Launch reads the
 * Accessibility grant once: with it the onboarding counts as done and the bootstrap runs at once;
 * without it the onboarding window opens. An onboarding ends in one of two ways. The onboarding's
 * own completion always calls finishOnboarding. A close of its window calls it only when the grant
 * is present. finishOnboarding bootstraps the first time and restarts the pointer monitor after
 * that. Notification work is moved into main-queue tasks that capture the delegate weakly and
 * re-check it when they run.
 */
#include "app/shell/AppDelegate.h"

#include <string>
#include <utility>

#include "app/panel/PreviewPanelController.h"
#include "app/shell/ApplicationCalls.h"
#include "app/shell/OnboardingView.h"
#include "app/stage/StageMouseMonitor.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/NSHostingController.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/Spawn.h"
#include "platform/ui/View.h"
#include "vexilo/tracking/Vexilo.h"

namespace vistrel {

namespace rt = platform::runtime;
namespace appkit = platform::appkit;
namespace foundation = platform::foundation;

namespace {

// Called on each path that ends an onboarding: launch with the grant already present, the
// onboarding's completion, and a close of its window with the grant present.
void storeOnboardingCompleted() {
    foundation::NSUserDefaults::standardUserDefaults().setBool(kHasCompletedOnboardingKey, true);
}

}  // namespace

AppDelegate::AppDelegate() : permissions_(std::make_shared<PermissionsManager>()) {
    // The shell's activation and termination are the shared application's from now on.
    installApplicationCalls(
        {[] { appkit::NSApplication::shared().activateIgnoringOtherApps(true); },
         [] { appkit::NSApplication::shared().terminate(); }});
}

// Installs an empty pair in place of the shared application's calls.
AppDelegate::~AppDelegate() { installApplicationCalls({}); }

void AppDelegate::applicationDidFinishLaunching() {
    auto& application = appkit::NSApplication::shared();
    (void)application.setActivationPolicy(appkit::NSApplicationActivationPolicyAccessory);
    setupStatusItem();

    // Registered for the whole run: the token is not kept.
    auto onRequest = [weak = weak_from_this()](const foundation::NSNotification&) {
        // The notification already arrives on the main queue; the work still runs as a task, and
        // the delegate is looked up again when the task runs.
        rt::spawnFn(rt::mainQueue(), [weak]() -> rt::Task<void> {
            if (const auto self = weak.lock()) self->showOnboardingWindow();
            co_return;
        });
    };
    (void)foundation::NSNotificationCenter::defaultCenter().addObserverForName(
        std::string(kRequestShowOnboardingNotification), nullptr,
        foundation::NSOperationQueue::mainQueue(), std::move(onRequest));

    // The grant is read once, after monitoring starts; a later grant is acted on only through the
    // onboarding's end.
    permissions_->startMonitoring();
    if (permissions_->accessibilityGranted()) {
        storeOnboardingCompleted();
        bootstrapApp();
    } else {
        showOnboardingWindow();
    }
}

void AppDelegate::bootstrapApp() {
    // The flag is set before any work, so a second call, even one made while the bootstrap runs,
    // returns here.
    if (didBootstrapApp_) return;
    didBootstrapApp_ = true;
    vexilo::Vexilo::shared()->start();
    // Made now, so that it watches window events and activations before the first hover.
    (void)ThumbnailGenerator::shared();
    // The coordinator joins the panel controller and the pointer monitor, and it is kept for the
    // run; activation handling and termination reach the hover task and the monitor through it.
    coordinator_ = StagePanelCoordinator::create(PreviewPanelController::create(),
                                                 StageMouseMonitor::create());
    coordinator_->start();

    auto onActivation = [weak = weak_from_this()](const foundation::NSNotification& notification) {
        if (const auto self = weak.lock()) self->handleAppActivation(notification);
    };
    // Unlike the onboarding-request token, this token is kept so that termination can remove the
    // observer.
    appActivationObserver_ = appkit::NSWorkspace::shared().notificationCenter().addObserverForName(
        std::string(appkit::NSWorkspaceDidActivateApplicationNotification), nullptr,
        foundation::NSOperationQueue::mainQueue(), std::move(onActivation));
}

void AppDelegate::handleAppActivation(const foundation::NSNotification& notification) {
    const auto* application = notification.userInfoValue<appkit::NSRunningApplicationRef>(
        appkit::NSWorkspaceApplicationKey);
    // Both a missing entry and an empty reference in the notification end here.
    if (!application || !*application) return;
    auto endHover = [weak = weak_from_this(), app = *application]() -> rt::Task<void> {
        const auto self = weak.lock();
        if (!self) co_return;
        // The activation of this application itself changes nothing.
        const auto own = appkit::NSRunningApplication::currentApplication();
        // Compared by process identifier, so no activation of this process ends a hover.
        if (own && own->processIdentifier() == app->processIdentifier()) co_return;
        const auto& coordinator = self->coordinator_;
        if (!coordinator) co_return;
        // The field keeps the cancelled task.
        if (coordinator->hoverTask()) coordinator->hoverTask()->cancel();
        coordinator->monitor()->cancelHover();
        coordinator->panel()->hide();
    };
    rt::spawnFn(rt::mainQueue(), std::move(endHover));
}

void AppDelegate::showOnboardingWindow() {
    if (onboardingWindow_) {
        // One window: the onboarding keeps its step.
        raiseOnboardingWindow();
        return;
    }
    auto onComplete = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->onboardingDidComplete();
    };
    // The coordinator gets the shared permissions model and a completion that holds the delegate
    // weakly.
    auto onboarding = std::make_shared<OnboardingCoordinator>(permissions_, std::move(onComplete));
    auto controller = std::make_shared<appkit::NSHostingController>(
        platform::ui::component(OnboardingView{onboarding}).environmentObject(permissions_));

    auto window = std::make_shared<appkit::NSWindow>(
        platform::cg::CGRectMake(0, 0, OnboardingView::kWidth, OnboardingView::kHeight),
        appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable);
    window->setContentViewController(std::move(controller));
    window->setContentSize({OnboardingView::kWidth, OnboardingView::kHeight});
    window->setStyleMask(appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable);
    window->setTitle(kOnboardingWindowTitle);
    // Closing does not free the window; its lifetime is the shared pointer's, so the will-close
    // task can still compare it with the field.
    window->setReleasedWhenClosed(false);
    // Floating level keeps the onboarding above ordinary windows of other applications.
    window->setLevel(appkit::NSFloatingWindowLevel);
    window->center();

    onboarding->setWindow(window);
    // Makes windowWillClose reach this delegate when the onboarding window closes.
    window->setDelegate(weak_from_this());
    onboardingWindow_ = std::move(window);
    raiseOnboardingWindow();
}

void AppDelegate::raiseOnboardingWindow() {
    appkit::NSApplication::shared().activateIgnoringOtherApps(true);
    onboardingWindow_->makeKeyAndOrderFront();
    // orderFrontRegardless brings the window forward even if the activation has not yet taken
    // effect.
    onboardingWindow_->orderFrontRegardless();
}

void AppDelegate::onboardingDidComplete() {
    storeOnboardingCompleted();
    if (onboardingWindow_) {
        // Its will-close task then finds no onboarding window and does nothing.
        const auto window = std::move(onboardingWindow_);
        onboardingWindow_.reset();
        window->close();
    }
    // No grant is tested here: a completion without Accessibility still bootstraps, the
    // pointer monitor then fails to start, and its coordinator asks for the onboarding again.
    finishOnboarding();
}

void AppDelegate::finishOnboarding() {
    if (!didBootstrapApp_) {
        bootstrapApp();
        return;
    }
    // Monitors refused earlier for lack of a grant are installed now.
    if (coordinator_) {
        coordinator_->monitor()->stop();
        // Stop before start, so that start installs the monitors afresh.
        coordinator_->monitor()->start();
    }
}

void AppDelegate::windowWillClose(appkit::NSWindow& window) {
    // The task holds the window strongly, so that after the close it can still be compared with
    // the onboarding window.
    auto closed = [weak = weak_from_this(),
                   window = window.shared_from_this()]() -> rt::Task<void> {
        if (const auto self = weak.lock()) self->handleWindowClosed(window);
        co_return;
    };
    rt::spawnFn(rt::mainQueue(), std::move(closed));
}

void AppDelegate::handleWindowClosed(const std::shared_ptr<appkit::NSWindow>& window) {
    if (!window || window != onboardingWindow_) return;
    onboardingWindow_.reset();
    // Without the grant, no completion is stored and no bootstrap runs.
    if (!permissions_->accessibilityGranted()) return;  // the system waits for another onboarding
    storeOnboardingCompleted();
    finishOnboarding();
}

void AppDelegate::applicationDidBecomeActive() {
    if (!onboardingWindow_) return;
    // Each activation while the onboarding is open sets the floating level again and makes the
    // window key again.
    onboardingWindow_->setLevel(appkit::NSFloatingWindowLevel);
    onboardingWindow_->makeKeyAndOrderFront();
    appkit::NSApplication::shared().activateIgnoringOtherApps(true);
}

void AppDelegate::applicationWillTerminate() {
    // Shutdown order: tracking, the activation observer, permission monitoring, the pending hover
    // and the pointer monitor, then the status item.
    vexilo::Vexilo::shared()->stop();
    if (appActivationObserver_) {
        appkit::NSWorkspace::shared().notificationCenter().removeObserver(*appActivationObserver_);
    }
    permissions_->stopMonitoring();
    if (coordinator_) {
        if (coordinator_->hoverTask()) coordinator_->hoverTask()->cancel();
        coordinator_->monitor()->stop();
    }
    if (statusItem_) appkit::NSStatusBar::systemStatusBar().removeStatusItem(statusItem_);
}

}  // namespace vistrel
