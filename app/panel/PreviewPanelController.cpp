// The preview panel's show, hide, fades, over-panel test and its refresh after window events.
#include "app/panel/PreviewPanelController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/panel/PanelFade.h"
#include "app/stage/StageMouseMonitor.h"
#include "app/stage/VexiloWindowLibrary.h"
#include "app/stage/WindowFocus.h"
#include "app/stage/WindowLists.h"
#include "platform/appkit/NSAnimationContext.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Task.h"
#include "vexilo/tracking/Vexilo.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace ui = platform::ui;

namespace {

rt::Duration secondsOf(double s) {
    return std::chrono::duration_cast<rt::Duration>(std::chrono::duration<double>(s));
}

// A frame value cut to its whole-number part, in decimal. Frames come from other applications,
// so a value that is not finite is written by name rather than converted to an integer.
std::string wholeNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    const double whole = std::trunc(value);
    if (whole == 0) return "0";  // -0.4 and -0 too
    char text[320];              // the largest double has 309 digits
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

}  // namespace

std::shared_ptr<PreviewPanelController> PreviewPanelController::create(AppSettings& settings,
                                                                       Services services) {
    return std::make_shared<PreviewPanelController>(settings, std::move(services));
}

PreviewPanelController::PreviewPanelController(AppSettings& settings, Services services)
    : settings_(settings), services_(std::move(services)) {}

PreviewPanelController::~PreviewPanelController() {
    if (refreshTask_) refreshTask_->cancel();
    if (largePreviewTask_) largePreviewTask_->cancel();
    if (largeRefreshTask_) largeRefreshTask_->cancel();
    if (scrollMonitor_) appkit::NSEvent::removeMonitor(*scrollMonitor_);
}

std::shared_ptr<WindowLibrary> PreviewPanelController::library() const {
    return services_.library ? services_.library : vexiloWindowLibrary();
}

void PreviewPanelController::show(Application app, std::vector<WindowInfo> windows,
                                  std::optional<cg::CGRect> minimizedAnchor,
                                  std::optional<cg::CGRect> stageTile) {
    currentStageAnchor_ = stageTile;
    std::set<WindowID> ids;
    stableWindowOrder_.clear();
    for (const WindowInfo& w : windows) {
        ids.insert(w.id());
        stableWindowOrder_.push_back(w.id());
    }
    currentStageWindowIDs_ = std::move(ids);
    currentMinimizedAnchor_ = minimizedAnchor;
    currentApp_ = app;
    lastAppliedSignature_ = windowListSignature(windows);
    ++fadeGeneration_;
    subscribeToWindowEvents(app ? app->processIdentifier() : 0);
    installScrollMonitor();
    if (!panel_) createPanel();
    if (isFadingOut_) {
        // The fade-out that hide started orders nothing out now.
        isFadingOut_ = false;
        panel_->setAlphaValue(0);
    }
    const cg::CGSize size = panelSize(windows);
    auto hosting = makeHostingController(app, windows, size);
    panel_->setContentViewController(hosting);
    panel_->setContentSize(size);
    lastAppliedPanelSize_ = size;
    // Also over a visible panel: one that shows another group blinks out and fades in again.
    panel_->setAlphaValue(0);
    panel_->orderFront();
    positionPanel(*panel_);
    hosting->view()->host().rebuildIfNeeded();  // laid out in its window: the cards' loops start
    if (!settings_.animationEnabled()) {
        panel_->setAlphaValue(1);
        return;
    }
    fadePanel(*panel_, 1, kFadeInSeconds, appkit::NSAnimationTimingFunction::easeOut);
}

void PreviewPanelController::hide() {
    if (refreshTask_) refreshTask_->cancel();
    refreshTask_.reset();
    eventsCancellable_.reset();  // cancels the subscription
    lastAppliedSignature_.clear();
    lastAppliedPanelSize_ = {0, 0};
    stableWindowOrder_.clear();
    hoveredCardWindow_.reset();
    currentMinimizedAnchor_.reset();
    currentStageAnchor_.reset();
    currentStageWindowIDs_.reset();
    removeScrollMonitor();
    if (largePreviewTask_) largePreviewTask_->cancel();
    largePreviewTask_.reset();
    hideLargePreview();
    ++fadeGeneration_;
    currentApp_.reset();
    if (!panel_ || !panel_->isVisible()) return;
    if (settings_.animationEnabled()) {
        fadeOut();
    } else {
        orderOut();  // its alpha stays
    }
}

void PreviewPanelController::orderOut() {
    panel_->orderOut();
    // The cards refresh their images only while they show: the view goes with the panel, which
    // ends their refresh loops (the next show makes a view of its own).
    panel_->setContentViewController(nullptr);
}

void PreviewPanelController::fadeOut() {
    isFadingOut_ = true;
    const std::uint64_t generation = fadeGeneration_;
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    fadePanel(*panel_, 0, kFadeOutSeconds, appkit::NSAnimationTimingFunction::easeIn,
              [weak, generation] {
                  auto self = weak.lock();
                  if (!self || !self->isFadingOut_ || self->fadeGeneration_ != generation) return;
                  self->isFadingOut_ = false;
                  self->orderOut();
              });
}

bool PreviewPanelController::containsScreenPoint(double x, double y) const {
    if (!panel_ || !panel_->isVisible()) return false;
    // (x, H - y) with the height H of the screen at the origin: the pointer monitor's flip,
    // which is its own inverse.
    const cg::CGPoint point = StageMouseMonitor::flipToTopLeft({x, y});
    return cg::CGRectContainsPoint(panel_->frame(), point);
}

void PreviewPanelController::createPanel() {
    panel_ = std::make_shared<appkit::NSPanel>(cg::CGRect{{0, 0}, {0, 0}}, kPanelStyle,
                                               appkit::NSBackingStoreBuffered, true);
    panel_->setLevel(kPanelLevel);
    panel_->setOpaque(false);
    panel_->setBackgroundColor({0, 0, 0, 0});
    panel_->setHasShadow(true);
    panel_->setCollectionBehavior(kPanelCollectionBehavior);
    panel_->setIgnoresMouseEvents(false);  // cards are clicked and hovered
    panel_->setAlphaValue(0);
}

std::shared_ptr<appkit::NSHostingController> PreviewPanelController::makeHostingController(
    const Application& app, const std::vector<WindowInfo>& windows, cg::CGSize size) {
    auto hosting =
        std::make_shared<appkit::NSHostingController>(ui::component(makePanelView(app, windows)));
    hosting->view()->setFrame({{0, 0}, size});
    hosting->setSizingOptions(appkit::NSHostingSizingOptionsNone);
    return hosting;
}

PreviewPanelView PreviewPanelController::makePanelView(Application app,
                                                       std::vector<WindowInfo> windows) {
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    auto onSelect = [weak, app](const WindowInfo& window) {
        // The window still comes forward when the controller is gone.
        if (auto self = weak.lock()) {
            self->handleCardSelected(window, app);
        } else {
            focusWindow(window, app);
        }
    };
    auto onAction = [weak, app](WindowAction action, const WindowInfo& window) {
        if (auto self = weak.lock()) self->handleCardAction(action, window, app);
    };
    auto onCardHover = [weak, app](bool inside, const WindowInfo& window) {
        if (auto self = weak.lock()) self->handleCardHover(inside, window, app);
    };
    return PreviewPanelView{std::move(app),      std::move(windows),     std::move(onSelect),
                            std::move(onAction), std::move(onCardHover), &settings_};
}

void PreviewPanelController::installScrollMonitor() {
    removeScrollMonitor();  // exactly one monitor, also when show runs twice
    // Every event is passed on, so that it still reaches the panel's views.
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    scrollMonitor_ = appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
        appkit::NSEventMaskScrollWheel, [weak](const appkit::NSEvent& event) {
            if (auto self = weak.lock()) self->handleScrollEvent(event);
            return std::optional<appkit::NSEvent>(event);
        });
    accumulatedSwipeDeltaY_ = 0;
}

void PreviewPanelController::removeScrollMonitor() {
    if (scrollMonitor_) appkit::NSEvent::removeMonitor(*scrollMonitor_);
    scrollMonitor_.reset();
    accumulatedSwipeDeltaY_ = 0;
}

void PreviewPanelController::subscribeToWindowEvents(pid_t pid) {
    eventsCancellable_.reset();
    Events events =
        services_.events ? services_.events() : Events(vexilo::Vexilo::shared()->events());
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    eventsCancellable_ = rt::receiveOn(std::move(events), rt::mainQueue())
                             .subscribe([weak, pid](const vexilo::WindowEvent& event) {
                                 if (auto self = weak.lock()) self->handleWindowEvent(event, pid);
                             });
}

void PreviewPanelController::handleWindowEvent(const vexilo::WindowEvent& event, pid_t pid) {
    const bool refresh = std::visit(
        [pid](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, vexilo::WindowAppeared> ||
                          std::is_same_v<E, vexilo::WindowChanged>) {
                return e.window.ownerPID() == pid;
            } else {
                // Any window leaving may be one of the tile's, whatever its application.
                return std::is_same_v<E, vexilo::WindowDisappeared>;
            }
        },
        event);
    if (refresh && currentApp_) scheduleRefresh(currentApp_, kEventRefreshDelay);
}

void PreviewPanelController::scheduleRefresh(Application app, double delay) {
    const rt::Instant due = rt::now() + secondsOf(delay);
    // A longer wait (an action's) does not put off a refresh due sooner for a shorter one (a
    // window event's): that one still runs when it is due, and this one follows. A press on the
    // card of a window that just closed would otherwise keep the card 1.5 s more, and every
    // further press again. A wait as long as the pending one's restarts it, so a burst of events
    // costs one query.
    std::optional<rt::Instant> sooner;
    if (refreshTask_ && !refreshTask_->isFinished() && delay > refreshDelay_ && refreshDue_ < due)
        sooner = refreshDue_;
    if (refreshTask_) refreshTask_->cancel();
    if (!sooner) {
        refreshDue_ = due;
        refreshDelay_ = delay;
    }
    // Reads the windows and applies them unless the refresh was cancelled meanwhile (a sleep cut
    // short by cancellation is no error: the test after it decides); answers the controller, or
    // null when cancelled or gone.
    auto readAndApply = [](std::weak_ptr<PreviewPanelController> weak,
                           std::shared_ptr<WindowLibrary> library,
                           Application app) -> rt::Task<std::shared_ptr<PreviewPanelController>> {
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled) co_return nullptr;
        std::vector<WindowInfo> windows = co_await windowsForApp(library, app);
        const bool cancelledMeanwhile = co_await rt::isCancelled();
        if (cancelledMeanwhile) co_return nullptr;
        auto self = weak.lock();
        if (self) self->applyWindows(std::move(windows), app);
        co_return self;
    };
    auto body = [weak = weak_from_this(), app, delay, due, sooner, library = library(),
                 readAndApply]() -> rt::Task<void> {
        if (sooner) {
            const bool slept = co_await rt::sleepUntil(*sooner);
            (void)slept;
            {
                auto self = co_await readAndApply(weak, library, app);
                if (!self) co_return;
                // The sooner refresh is done; this task's own is the pending one now (unless the
                // refresh just applied hid the panel, which cancelled it).
                const bool hidden = co_await rt::isCancelled();
                if (hidden) co_return;
                self->refreshDue_ = due;
                self->refreshDelay_ = delay;
            }
            const bool sleptAgain = co_await rt::sleepUntil(due);
            (void)sleptAgain;
        } else {
            const bool slept = co_await rt::sleep(secondsOf(delay));
            (void)slept;
        }
        (void)co_await readAndApply(weak, library, app);
    };
    refreshTask_ = rt::spawnFn(rt::mainQueue(), std::move(body));
}

void PreviewPanelController::applyWindows(std::vector<WindowInfo> windows, Application app) {
    if (!currentApp_ || !app || currentApp_->processIdentifier() != app->processIdentifier())
        return;
    if (currentStageWindowIDs_) {
        // A new window of the application that is not one of the tile's never joins the panel.
        std::erase_if(windows, [&](const WindowInfo& w) {
            return !currentStageWindowIDs_->contains(w.id());
        });
    }
    if (windows.empty()) {
        hide();
        return;
    }
    windows = applyStableOrder(std::move(windows));
    std::string signature = windowListSignature(windows);
    if (signature == lastAppliedSignature_) return;
    lastAppliedSignature_ = std::move(signature);
    // A card that goes with its window is left as the pointer leaving it would: no swipe acts
    // on its window, and its large preview fades out instead of lying over where it was.
    const auto gone = [&](const std::optional<WindowInfo>& window) {
        return window && std::ranges::none_of(
                             windows, [&](const WindowInfo& w) { return w.id() == window->id(); });
    };
    if (gone(hoveredCardWindow_)) {
        hoveredCardWindow_.reset();
        if (largePreviewTask_) largePreviewTask_->cancel();
        largePreviewTask_.reset();
    }
    if (gone(largePreviewWindow_)) hideLargePreview();
    if (!panel_) return;
    const cg::CGSize size = panelSize(windows);
    // The new view goes to the hosting view the panel has, so the cards of windows that stay
    // keep their image, hover and refresh loop.
    if (const auto& hosting = panel_->contentViewController()) {
        hosting->setRootView(ui::component(makePanelView(app, std::move(windows))));
        hosting->view()->setFrame({{0, 0}, size});
        hosting->setSizingOptions(appkit::NSHostingSizingOptionsNone);
    } else {
        panel_->setContentViewController(makeHostingController(app, windows, size));
    }
    const cg::CGSize before = lastAppliedPanelSize_;
    lastAppliedPanelSize_ = size;
    panel_->setContentSize(size);
    if (std::abs(size.width - before.width) > 1 || std::abs(size.height - before.height) > 1)
        positionPanel(*panel_);
}

std::vector<WindowInfo> PreviewPanelController::applyStableOrder(std::vector<WindowInfo> windows) {
    std::vector<WindowInfo> ordered;
    ordered.reserve(windows.size());
    std::vector<bool> taken(windows.size(), false);
    for (WindowID id : stableWindowOrder_) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!taken[i] && windows[i].id() == id) {
                taken[i] = true;
                ordered.push_back(std::move(windows[i]));
                break;
            }
        }
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!taken[i]) ordered.push_back(std::move(windows[i]));
    }
    stableWindowOrder_.clear();
    for (const WindowInfo& w : ordered) stableWindowOrder_.push_back(w.id());
    return ordered;
}

std::string PreviewPanelController::windowSignature(const WindowInfo& window) {
    const cg::CGRect& f = window.frame();
    std::string text = std::to_string(window.id());
    text += window.isMinimized() ? ":1" : ":0";
    text += window.isActive() ? ":1:" : ":0:";
    text += wholeNumber(cg::CGRectGetMinX(f)) + "," + wholeNumber(cg::CGRectGetMinY(f)) + "," +
            wholeNumber(cg::CGRectGetWidth(f)) + "," + wholeNumber(cg::CGRectGetHeight(f));
    return text;
}

std::string PreviewPanelController::windowListSignature(const std::vector<WindowInfo>& windows) {
    std::string text;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i) text += "|";
        text += windowSignature(windows[i]);
    }
    return text;
}

}  // namespace vistrel
