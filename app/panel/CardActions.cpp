// What a card does to its window: the click that focuses it, the buttons that close, minimise,
// restore and zoom it, the trackpad swipes that minimise it or restore or zoom it, and the
// refresh that follows every action.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "app/panel/PreviewPanelController.h"
#include "app/stage/AXFrame.h"
#include "app/stage/SkyLightLoader.h"
#include "app/stage/WindowFocus.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/ScreenCoordinates.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/WindowOperations.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;

namespace {

// The result is ignored: a window that refuses keeps its state, and the refresh shows it.
void setMinimized(const ax::AXUIElementRef& element, bool minimized) {
    ax::AXUIElementSetAttributeValue(element, ax::kAXMinimizedAttribute,
                                     cf::makeBoolean(minimized));
}

bool withinZoomTolerance(const cg::CGRect& a, const cg::CGRect& b) {
    constexpr double t = PreviewPanelController::kZoomTolerance;
    return std::abs(cg::CGRectGetMinX(a) - cg::CGRectGetMinX(b)) < t &&
           std::abs(cg::CGRectGetMinY(a) - cg::CGRectGetMinY(b)) < t &&
           std::abs(cg::CGRectGetWidth(a) - cg::CGRectGetWidth(b)) < t &&
           std::abs(cg::CGRectGetHeight(a) - cg::CGRectGetHeight(b)) < t;
}

}  // namespace

void PreviewPanelController::handleCardSelected(const WindowInfo& window, const Application& app) {
    hide();
    if (onWindowSelected) onWindowSelected();
    focusWindow(window, app);
}

void PreviewPanelController::handleCardAction(WindowAction action, const WindowInfo& window,
                                              const Application& app) {
    const auto& record = window.capturedWindow();
    switch (action) {
        case WindowAction::close:
            closeWindow(window);
            break;
        case WindowAction::minimize:
            if (!record) break;
            // By the state the panel last read: the button toggles between the two.
            if (window.isMinimized()) {
                restoreMinimizedWindow(record->axElement(), window.pid());
            } else {
                setMinimized(record->axElement(), true);
            }
            break;
        case WindowAction::zoom:
            zoomWindow(window);
            break;
        case WindowAction::swipeMinimize:
            if (record && !window.isMinimized()) setMinimized(record->axElement(), true);
            break;
        case WindowAction::swipeRestoreOrMaximize:
            if (!record) break;
            if (window.isMinimized()) {
                restoreMinimizedWindow(record->axElement(), window.pid());
            } else {
                toggleZoom(window);
            }
            break;
    }
    scheduleRefresh(app, kActionRefreshDelay);
}

void PreviewPanelController::closeWindow(const WindowInfo& window) {
    if (!window.capturedWindow()) return;
    const bool minimized = window.isMinimized();
    // The application in front is not brought back here: the window is about to go.
    if (minimized) setMinimized(window.capturedWindow()->axElement(), false);
    auto body = [record = *window.capturedWindow(), minimized]() -> rt::Task<void> {
        if (minimized) {
            // Un-minimising takes a moment; a cut-short sleep closes all the same.
            const bool slept = co_await rt::sleep(kUnminimizeSettleDelay);
            (void)slept;
        }
        // A window that cannot be closed (no close button) stays, and so does its card.
        const auto closed = co_await vexilo::close(record);
        (void)closed;
    };
    rt::spawnFn(rt::mainQueue(), std::move(body));
}

void PreviewPanelController::restoreMinimizedWindow(const ax::AXUIElementRef& element, pid_t pid) {
    // Read before the restore can make the window's application frontmost.
    const appkit::NSRunningApplicationRef front =
        appkit::NSWorkspace::shared().frontmostApplication();
    setMinimized(element, false);
    if (!front || front->processIdentifier() == pid || front->isTerminated()) return;
    rt::mainQueue().asyncAfter(kFrontAgainDelay, [previous = front->processIdentifier()] {
        // Nothing when the process is gone or the front-process function is missing.
        (void)setFrontProcess(SkyLightLoader::shared(), previous, cg::kCGNullWindowID);
    });
}

void PreviewPanelController::zoomWindow(const WindowInfo& window) {
    if (!window.capturedWindow()) return;
    if (!window.isMinimized()) {
        toggleZoom(window);
        return;
    }
    setMinimized(window.capturedWindow()->axElement(), false);
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    rt::mainQueue().asyncAfter(kUnminimizeSettleDelay, [weak, window] {
        if (auto self = weak.lock()) self->toggleZoom(window);
    });
}

void PreviewPanelController::toggleZoom(const WindowInfo& window) {
    if (!window.capturedWindow()) return;
    const ax::AXUIElementRef& element = window.capturedWindow()->axElement();
    const std::optional<cg::CGRect> frame = axFrame(element);
    if (!frame) return;
    const appkit::NSScreen::List screens = appkit::NSScreen::screens();
    // The framework's screens have their origin at the bottom left of the first one.
    const auto centre = appkit::flipAboutFirstScreenIfAny(
        cg::CGPoint{cg::CGRectGetMidX(*frame), cg::CGRectGetMidY(*frame)}, *screens);
    if (!centre) return;
    const appkit::NSScreen* target = &screens->front();
    for (const appkit::NSScreen& screen : *screens) {
        if (cg::CGRectContainsPoint(screen.frame(), *centre)) {
            target = &screen;
            break;
        }
    }
    const cg::CGRect zoomed =
        *appkit::flipAboutFirstScreenIfAny(cg::CGRectStandardize(target->visibleFrame()), *screens);
    const auto saved = preZoomFrames_.find(window.id());
    if (saved != preZoomFrames_.end() && withinZoomTolerance(*frame, zoomed)) {
        const cg::CGRect back = saved->second;
        preZoomFrames_.erase(saved);
        setWindowFrame(element, back);
        return;
    }
    // A window already filling the visible frame with nothing saved is zoomed again, and its
    // present frame becomes the one to go back to.
    preZoomFrames_[window.id()] = *frame;
    setWindowFrame(element, zoomed);
}

void PreviewPanelController::setWindowFrame(const ax::AXUIElementRef& element, cg::CGRect frame) {
    // Position first: a window moved to the top left of its screen has room for the new size.
    if (const ax::AXValueRef position = ax::AXValueCreate(ax::kAXValueCGPointType, &frame.origin))
        ax::AXUIElementSetAttributeValue(element, ax::kAXPositionAttribute, position);
    if (const ax::AXValueRef size = ax::AXValueCreate(ax::kAXValueCGSizeType, &frame.size))
        ax::AXUIElementSetAttributeValue(element, ax::kAXSizeAttribute, size);
}

void PreviewPanelController::handleScrollEvent(const appkit::NSEvent& event) {
    // A mouse wheel has no precise deltas, and nothing is shown without a group.
    if (!event.hasPreciseScrollingDeltas() || !currentApp_) return;
    switch (event.phase()) {
        case appkit::NSEventPhaseBegan:
        case appkit::NSEventPhaseCancelled:
            accumulatedSwipeDeltaY_ = 0;
            return;
        case appkit::NSEventPhaseChanged:
            accumulatedSwipeDeltaY_ += event.scrollingDeltaY();
            return;
        case appkit::NSEventPhaseEnded: {
            const double sum = std::exchange(accumulatedSwipeDeltaY_, 0);
            // A NaN sum is no swipe; one gesture acts at most once, at its end.
            if (std::abs(sum) > kSwipeThreshold && hoveredCardWindow_) {
                const WindowInfo target = *hoveredCardWindow_;
                const Application app = currentApp_;
                handleCardAction(
                    sum > 0 ? WindowAction::swipeRestoreOrMaximize : WindowAction::swipeMinimize,
                    target, app);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace vistrel
