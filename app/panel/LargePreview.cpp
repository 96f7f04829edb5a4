// The large preview: the wait on a card, the capture, the large panel over the window's frame
// with its fades, and the recapture once a second.
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "app/panel/LargePreviewView.h"
#include "app/panel/PanelFade.h"
#include "app/panel/PreviewPanelController.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/ScreenCoordinates.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Task.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace ui = platform::ui;
using Kind = FullSizePreviewResult::Kind;

namespace {

// Whether the large preview shows `window` now.
bool showsLargePreviewOf(const PreviewPanelController& controller, const WindowInfo& window) {
    const auto& shown = controller.largePreviewWindow();
    return shown && shown->id() == window.id();
}

// Whether a capture of `window` that has just come back is still wanted: the panel shows and the
// pointer is still on the window's card. A slow capture would otherwise lay a stale image over
// the window after the pointer moved on, and keep it there until the next hide.
bool wantsLargePreviewOf(const PreviewPanelController& controller, const WindowInfo& window) {
    const auto& hovered = controller.hoveredCardWindow();
    return controller.currentApp() && hovered && hovered->id() == window.id();
}

// Waits until the task is cancelled.
rt::Task<void> waitUntilCancelled() {
    const auto longest = std::chrono::duration_cast<rt::Duration>(
        std::chrono::duration<double>(PreviewPanelController::kLongestLargePreviewDelay));
    for (;;) {
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled) co_return;
        const bool slept = co_await rt::sleep(longest);
        (void)slept;  // the test above decides
    }
}

}  // namespace

std::optional<rt::Duration> PreviewPanelController::largePreviewDelay(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return rt::Duration::zero();
    if (seconds > kLongestLargePreviewDelay) return std::nullopt;  // +inf too
    // At most 1e18 nanoseconds: within the 64 bits of a duration.
    return rt::Duration(static_cast<rt::Duration::rep>(seconds * 1e9));
}

void PreviewPanelController::handleCardHover(bool inside, const WindowInfo& window,
                                             const Application&) {
    if (inside) {
        hoveredCardWindow_ = window;
    } else {
        hoveredCardWindow_.reset();
    }
    if (!settings_.showFullSizePreview()) return;
    if (largePreviewTask_) largePreviewTask_->cancel();
    largePreviewTask_.reset();
    if (!inside) {
        hideLargePreview();
        return;
    }
    const std::optional<rt::Duration> delay = largePreviewDelay(settings_.fullSizeDelay());
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    auto body = [weak, window, delay]() -> rt::Task<void> {
        if (delay) {
            const bool slept = co_await rt::sleep(*delay);
            (void)slept;  // an interrupted wait is no error: the test below decides
        } else {
            co_await waitUntilCancelled();
        }
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled) co_return;
        if (auto self = weak.lock()) self->showLargePreview(window);
    };
    largePreviewTask_ = rt::spawnFn(rt::mainQueue(), std::move(body));
}

void PreviewPanelController::showLargePreview(WindowInfo window) {
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    auto body = [weak, window]() -> rt::Task<void> {
        const auto& generator = ThumbnailGenerator::shared();
        appkit::NSImageRef image;
        if (window.isOnAnotherSpace()) {
            auto captured = co_await generator->thumbnail(window);
            if (captured)
                image = std::make_shared<const appkit::NSImage>(captured, window.frame().size);
        } else {
            auto answer = co_await generator->fullSizePreview(window, window.frame().size);
            if (answer.kind == Kind::fresh || answer.kind == Kind::cachedFrame)
                image = answer.image;
        }
        if (!image) co_return;  // an earlier preview stays as it is
        auto self = weak.lock();
        if (!self || !wantsLargePreviewOf(*self, window)) co_return;
        self->presentLargePreview(std::move(image), window);
    };
    (void)rt::spawnFn(rt::mainQueue(), std::move(body));
}

void PreviewPanelController::presentLargePreview(appkit::NSImageRef image, WindowInfo window) {
    const auto screens = appkit::NSScreen::screens();
    if (!screens || screens->empty()) return;
    const cg::CGRect f = window.frame();
    // Frames come from other applications: one that is not finite has no place on screen.
    const bool finite = std::isfinite(f.origin.x) && std::isfinite(f.origin.y) &&
                        std::isfinite(f.size.width) && std::isfinite(f.size.height);
    if (!finite || !(f.size.width > 0) || !(f.size.height > 0)) return;
    if (!largePanel_) {
        largePanel_ = std::make_shared<appkit::NSPanel>(
            cg::CGRect{{0, 0}, {0, 0}}, kLargePanelStyle, appkit::NSBackingStoreBuffered, true);
        largePanel_->setLevel(kLargePanelLevel);
        largePanel_->setOpaque(false);
        largePanel_->setBackgroundColor({0, 0, 0, 0});
        largePanel_->setHasShadow(false);
        largePanel_->setCollectionBehavior(kLargePanelCollectionBehavior);
        largePanel_->setIgnoresMouseEvents(true);
        largePanel_->setAlphaValue(0);
    }
    const bool shown = largePanel_->isVisible() && largePanel_->alphaValue() > 0.5;
    ++largePresentations_;
    auto hosting = std::make_shared<appkit::NSHostingController>(ui::component(
        LargePreviewView{std::move(image), window.isMinimized(), kLargeCornerRadius}));
    hosting->setSizingOptions(appkit::NSHostingSizingOptionsNone);
    hosting->view()->setFrame({{0, 0}, f.size});
    hosting->view()->setWantsLayer(true);
    hosting->view()->setLayerBackgroundColor({0, 0, 0, 0});
    largePanel_->setContentViewController(hosting);
    // The window's frame in the framework's bottom-left coordinates: the image lies over it.
    largePanel_->setFrame(*appkit::flipAboutFirstScreenIfAny(f, *screens), true);
    largePreviewWindow_ = window;
    startLargePreviewRefresh(window);
    if (shown) {
        largePanel_->setAlphaValue(1);  // swapped in place, without a fade
        return;
    }
    largePanel_->setAlphaValue(0);
    largePanel_->orderFront();
    if (!settings_.animationEnabled()) {
        largePanel_->setAlphaValue(1);
        return;
    }
    fadePanel(*largePanel_, 1, kLargeFadeInSeconds, appkit::NSAnimationTimingFunction::easeOut);
}

void PreviewPanelController::startLargePreviewRefresh(WindowInfo window) {
    if (largeRefreshTask_) largeRefreshTask_->cancel();
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    auto body = [weak, window]() -> rt::Task<void> {
        for (;;) {
            const bool cancelled = co_await rt::isCancelled();
            if (cancelled) co_return;
            const bool slept = co_await rt::sleep(kLargeRecaptureInterval);
            (void)slept;  // an interrupted sleep is no error: the tests below decide
            const bool cancelledAsleep = co_await rt::isCancelled();
            if (cancelledAsleep) co_return;
            {
                auto self = weak.lock();
                if (!self || !showsLargePreviewOf(*self, window)) co_return;
            }
            // The full-size capture also for a window on another Space.
            auto answer =
                co_await ThumbnailGenerator::shared()->fullSizePreview(window, window.frame().size);
            if (answer.kind == Kind::fresh) {
                const bool cancelledCapturing = co_await rt::isCancelled();
                if (cancelledCapturing) co_return;
                auto self = weak.lock();
                if (!self || !showsLargePreviewOf(*self, window)) co_return;
                // Restarts the recapture: this task is cancelled and ends below.
                self->presentLargePreview(answer.image, window);
            }
            const bool cancelledAfter = co_await rt::isCancelled();
            if (cancelledAfter) co_return;
        }
    };
    largeRefreshTask_ = rt::spawnFn(rt::mainQueue(), std::move(body));
}

void PreviewPanelController::hideLargePreview() {
    if (largeRefreshTask_) largeRefreshTask_->cancel();
    largeRefreshTask_.reset();
    largePreviewWindow_.reset();
    if (!largePanel_ || !largePanel_->isVisible()) return;
    if (!settings_.animationEnabled()) {
        largePanel_->setAlphaValue(0);
        largePanel_->orderOut();
        return;
    }
    const std::uint64_t presentation = largePresentations_;
    std::weak_ptr<PreviewPanelController> weak = weak_from_this();
    fadePanel(*largePanel_, 0, kFadeOutSeconds, appkit::NSAnimationTimingFunction::easeIn,
              [weak, presentation] {
                  // A presentation since the fade began keeps the panel: one that found it shown
                  // raised the alpha; one that did not set it to 0 to fade in, which ended this
                  // fade.
                  auto self = weak.lock();
                  if (!self || !self->largePanel_ || self->largePresentations_ != presentation)
                      return;
                  if (self->largePanel_->alphaValue() <= 0.01) self->largePanel_->orderOut();
              });
}

}  // namespace vistrel
