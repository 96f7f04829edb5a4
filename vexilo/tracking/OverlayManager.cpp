/*
 * Places and drives the single overlay window. enable resets, stores the content, screen, anchor
 * and rule, then calls updateOverlayVisibility. That call, also run on every screen-lock event
 * delivered on the main queue, picks showWindow or hideWindow from the rule and a fresh lock read.
 * showWindow builds a new window each time, sized by the anchor or by the frame recorded at the
 * last hide. hideWindow records that frame and drops the window. Every field write goes through
 * assign or setIfChanged, so observers registered through the getters see each change.
 */
#include "vexilo/tracking/OverlayManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Publishers.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace runtime = platform::runtime;
namespace ui = platform::ui;

namespace {

// Merges several lambdas into one visitor with all their call operators, for std::visit over the
// anchor cases.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// For content 200x100 on screen frame (0, 0, 1440, 900): Center gives origin (620, 400),
// AboveCenter with offset 100 gives (620, 500), and Aligned leading/top with padding 20 gives (20,
// 780).
cg::CGRect OverlayAnchor::rectangle(cg::CGSize size, cg::CGRect screen) const {
    const double w = size.width, h = size.height;
    const double midX = cg::CGRectGetMidX(screen), midY = cg::CGRectGetMidY(screen);
    const auto at = [&](double x, double y) { return cg::CGRect{{x, y}, {w, h}}; };
    return std::visit(
        Overloaded{
            [&](const AboveCenter& a) { return at(midX - w / 2, midY + a.offset - h / 2); },
            [&](const Origin& o) {
                return at(cg::CGRectGetMinX(screen) + o.x, cg::CGRectGetMinY(screen) + o.y);
            },
            [&](const Aligned& a) {
                // Starting from the centred position is what makes any alignment other than the
                // four edges centre without padding.
                double x = midX - w / 2, y = midY - h / 2;
                if (a.horizontal == ui::HorizontalAlignment::leading) {
                    x = cg::CGRectGetMinX(screen) + a.padding;
                } else if (a.horizontal == ui::HorizontalAlignment::trailing) {
                    x = cg::CGRectGetMaxX(screen) - w - a.padding;
                }
                if (a.vertical == ui::VerticalAlignment::top) {
                    y = cg::CGRectGetMaxY(screen) - h - a.padding;
                } else if (a.vertical == ui::VerticalAlignment::bottom) {
                    y = cg::CGRectGetMinY(screen) + a.padding;
                }
                return at(x, y);
            },
            [&](const Frame& f) { return f.rect; },
            [&](const Center&) { return at(midX - w / 2, midY - h / 2); },
        },
        case_);
}

std::string_view toString(OverlayVisibility visibility) {
    switch (visibility) {
        case OverlayVisibility::always:
            return "always";
        case OverlayVisibility::lockScreenOnly:
            return "lockScreenOnly";
        case OverlayVisibility::unlockedOnly:
            return "unlockedOnly";
    }
    // Reached only for a value outside the declared cases.
    return "unknown";
}

// Full-size content view as the only style bit leaves the window without title bar or border. The
// last argument turns deferred creation off.
TopmostWindow::TopmostWindow(cg::CGRect contentRect)
    : NSWindow(contentRect, appkit::NSWindowStyleMaskFullSizeContentView,
               appkit::NSBackingStoreBuffered, false) {}

const std::shared_ptr<OverlayManager>& OverlayManager::shared() {
    // The slot's factory builds the manager through make, so the process-wide manager is also
    // subscribed to the lock events.
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<OverlayManager>> slot{[] {
        return std::make_shared<std::shared_ptr<OverlayManager>>(
            make(ScreenLockObserver::shared(), SkyLightSpaceOperator::shared()));
    }};
    return slot.get();
}

OverlayManager::OverlayManager(Token, std::shared_ptr<ScreenLockObserver> observer,
                               SkyLightSpaceOperator& spaces)
    : observer_(std::move(observer)), spaces_(spaces) {}

std::shared_ptr<OverlayManager> OverlayManager::make(std::shared_ptr<ScreenLockObserver> observer,
                                                     SkyLightSpaceOperator& spaces) {
    // Token is private, so outside code must go through make, which wires the subscription.
    auto manager = std::make_shared<OverlayManager>(Token{}, observer, spaces);
    // Every reported state re-evaluates the rule; the value itself is read again there.
    auto events = runtime::receiveOn(observer->events(), runtime::mainQueue());
    runtime::Subscription subscription =
        events.subscribe([weak = std::weak_ptr<OverlayManager>(manager)](const bool&) {
            if (auto self = weak.lock()) self->updateOverlayVisibility();
        });
    // Storing inside a mutation announces the change to anyone observing hasCancellable.
    manager->registrar_.withMutation(
        kCancellable, [&] { manager->cancellable_.emplace(std::move(subscription)); });
    return manager;
}

template <class T>
void OverlayManager::setIfChanged(Property property, T& field, T value) {
    // Writing the same value does not announce it.
    if (field == value) return;
    assign(property, field, std::move(value));
}

template <class T>
void OverlayManager::assign(Property property, T& field, T value) {
    // Observers are notified around every write, even when the value is unchanged.
    registrar_.withMutation(property, [&] { field = std::move(value); });
}

void OverlayManager::updateOverlayVisibility() {
    // A disabled manager neither shows nor hides, so a lock event after disable leaves the already
    // removed window alone.
    if (!isEnabled_) return;
    // The lock state is read again here rather than taken from the event.
    const bool locked = observer_->isLocked();
    bool show = true;
    // For always, show stays true whatever the lock state.
    if (visibility_ == OverlayVisibility::lockScreenOnly) show = locked;
    if (visibility_ == OverlayVisibility::unlockedOnly) show = !locked;
    if (show) {
        showWindow();
    } else {
        hideWindow();
    }
}

void OverlayManager::enable(ui::View content, OverlayAnchor anchor, OverlayVisibility visibility,
                            std::optional<appkit::NSScreen> screen) {
    // Resetting first hides any window of the earlier content and clears its last frame, so the
    // new content is placed by its anchor.
    reset();
    // Content and anchor are announced on every enable; screen, visibility and enabled only when
    // they differ.
    assign(kPinnedContent, pinnedContent_, std::optional<ui::View>(std::move(content)));
    // The main screen is captured now and may still be none; showWindow then falls back further.
    setIfChanged(kPinnedScreen, pinnedScreen_, screen ? screen : appkit::NSScreen::mainScreen());
    assign(kPinnedAnchor, pinnedAnchor_, anchor);
    setIfChanged(kVisibility, visibility_, visibility);
    setIfChanged(kIsEnabled, isEnabled_, true);
    Logger::info("Overlay: enabled (" + std::string(toString(visibility)) + ")");
    // The window appears or stays hidden at once, by the current lock state.
    updateOverlayVisibility();
}

void OverlayManager::reset() {
    // hideWindow records the frame, and the lines below then clear it again along with the
    // content.
    hideWindow();
    assign(kPinnedContent, pinnedContent_, std::optional<ui::View>());
    // The screen is announced only when one was pinned.
    if (pinnedScreen_) assign(kPinnedScreen, pinnedScreen_, std::optional<appkit::NSScreen>());
    setIfChanged(kLastWindowFrame, lastWindowFrame_, std::optional<cg::CGRect>());
    setIfChanged(kIsEnabled, isEnabled_, false);
}

void OverlayManager::disable() {
    reset();
    Logger::info("Overlay: disabled");
}

void OverlayManager::showWindow() {
    // Without content, or with a window already up, nothing happens, so repeated lock events never
    // stack windows.
    if (!pinnedContent_ || overlayWindow_) return;
    std::optional<appkit::NSScreen> screen = pinnedScreen_;
    // The screen is chosen as the pinned one, then the main one, then the first of all screens.
    // With none, the window is not shown and isShowing stays false.
    if (!screen) screen = appkit::NSScreen::mainScreen();
    if (!screen) {
        const auto screens = appkit::NSScreen::screens();
        if (!screens || screens->empty()) return;
        screen = screens->front();
    }
    // The hosting view's fitting size, raised to at least 1x1, is what the anchor places. For
    // example, a fitting size of 0x40 becomes 1x40.
    auto hosting = std::make_shared<appkit::NSHostingView>(*pinnedContent_);
    const cg::CGSize fitting = hosting->fittingSize();
    // A frame recorded at the last hide wins over the anchor, so a window the user dragged comes
    // back where it was.
    const cg::CGRect rect =
        lastWindowFrame_
            ? *lastWindowFrame_
            : pinnedAnchor_.rectangle({std::max(fitting.width, 1.0), std::max(fitting.height, 1.0)},
                                      screen->frame());
    auto window = std::make_shared<TopmostWindow>(rect);
    window->setOpaque(false);
    window->setBackgroundColor(ui::RGBA{0, 0, 0, 0});
    window->setHasShadow(false);
    window->setTitleVisibility(appkit::NSWindowTitleVisibility::hidden);
    window->setTitlebarAppearsTransparent(true);
    window->setMovable(true);
    window->setMovableByWindowBackground(true);
    window->setLevel(kOverlayWindowLevel);
    // Content meant for the unlocked desktop never shows over the lock screen, where it would
    // take input without a login.
    window->setCanBecomeVisibleWithoutLogin(visibility_ != OverlayVisibility::unlockedOnly);
    window->setIgnoresMouseEvents(false);
    window->setCollectionBehavior(kOverlayCollectionBehavior);
    // The hosting view fills the window's content area from its bottom-left corner.
    hosting->setFrame({{0, 0}, rect.size});
    window->setContentView(hosting);
    // This overrides the movable settings made above, so a lock-screen-only window stays where it
    // was placed.
    if (visibility_ == OverlayVisibility::lockScreenOnly) {
        window->setMovable(false);
        window->setMovableByWindowBackground(false);
    }
    // Ordering front regardless of whether the application is active; the window server's number
    // of that window is then handed to the Space operator.
    window->orderFrontRegardless();
    spaces_.moveWindowToOverlaySpace(static_cast<cg::CGWindowID>(window->windowNumber()));
    // The window is stored only after it is on screen and moved, so overlayWindow observers see it
    // complete.
    setIfChanged(kOverlayWindow, overlayWindow_, std::move(window));
    setIfChanged(kIsShowing, isShowing_, true);
    Logger::info("Overlay: window shown");
}

void OverlayManager::hideWindow() {
    if (overlayWindow_) {
        // The frame is captured before the window is ordered out, so the next show can reuse it.
        setIfChanged(kLastWindowFrame, lastWindowFrame_,
                     std::optional<cg::CGRect>(overlayWindow_->frame()));
        // Detaching the content view lets the hosting view go with the window.
        overlayWindow_->setContentView(nullptr);
        overlayWindow_->orderOut();
        setIfChanged(kOverlayWindow, overlayWindow_, std::shared_ptr<TopmostWindow>());
    }
    // Also announced false when no window existed, as on an enable that found no screen.
    setIfChanged(kIsShowing, isShowing_, false);
}

bool OverlayManager::isEnabled() const {
    // Each getter registers interest in its field before reading, so observers are told of the
    // matching write.
    registrar_.access(kIsEnabled);
    return isEnabled_;
}

bool OverlayManager::isShowing() const {
    registrar_.access(kIsShowing);
    return isShowing_;
}

std::shared_ptr<TopmostWindow> OverlayManager::overlayWindow() const {
    registrar_.access(kOverlayWindow);
    return overlayWindow_;
}

std::optional<ui::View> OverlayManager::pinnedContent() const {
    registrar_.access(kPinnedContent);
    return pinnedContent_;
}

std::optional<appkit::NSScreen> OverlayManager::pinnedScreen() const {
    registrar_.access(kPinnedScreen);
    return pinnedScreen_;
}

OverlayAnchor OverlayManager::pinnedAnchor() const {
    registrar_.access(kPinnedAnchor);
    return pinnedAnchor_;
}

OverlayVisibility OverlayManager::visibility() const {
    registrar_.access(kVisibility);
    return visibility_;
}

std::optional<cg::CGRect> OverlayManager::lastWindowFrame() const {
    registrar_.access(kLastWindowFrame);
    return lastWindowFrame_;
}

bool OverlayManager::hasCancellable() const {
    registrar_.access(kCancellable);
    return cancellable_.has_value();
}

}  // namespace vexilo
