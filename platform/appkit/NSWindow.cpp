/*
 * Implements a window that keeps its style, frame, alpha and other attributes locally and, after
 * most changes, sends a snapshot of them to the window server through publish. publish reaches a
 * server only while the window's registration with it is still current. orderFront registers the
 * window lazily with the installed server and raises it, and registeredServer drops a number
 * issued by a server that has since been replaced. An alpha change either applies at once or
 * records a start, a target and an animation, then schedules a main-queue timer that settles on
 * the target. The server calls back into renderContent to draw the window with cairo, and into the
 * pointer, scroll and key handlers, which convert window coordinates into the content view's.
 */
#include "platform/appkit/NSWindow.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSScreen.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/CairoImage.h"
#include "platform/ui/WindowChrome.h"

namespace platform::appkit {

namespace runtime = platform::runtime;
using platform::cg::CGRect;

namespace {
// The key window is held weakly in a per-context slot, so a destroyed window stops being key
// without anyone clearing the slot; lock() then yields null.
std::weak_ptr<NSWindow>& keyWindow() {
    static constinit const runtime::ContextSlot<std::weak_ptr<NSWindow>> slot{
        [] { return std::make_shared<std::weak_ptr<NSWindow>>(); }};
    return slot.get();  // main thread only
}

namespace chrome = platform::ui::chrome;

// An absent rectangle contains no point, so a window without a close button never records a press
// on it.
bool contains(const std::optional<CGRect>& r, platform::cg::CGPoint p) {
    return r && platform::cg::CGRectContainsPoint(*r, p);
}

// Converts fractional seconds, e.g. 0.25, to the runtime's Duration; duration_cast truncates
// toward zero.
runtime::Duration seconds(double s) {
    return std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(s));
}
}  // namespace

// The stored frame is derived from the requested content: a titled window asked for 400×300
// content gets a frame 400 wide and 300 plus the title bar height tall, with the same origin.
NSWindow::NSWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing,
                   bool defer)
    : style_(style), frame_(frameRectForContentRect(contentRect)), backing_(backing),
      deferred_(defer) {}

// Only a titled window without full-size content reserves the title bar; in every other style the
// content starts at the frame's top.
double NSWindow::contentTop() const {
    const bool titled = (style_ & NSWindowStyleMaskTitled) != 0;
    const bool fullSize = (style_ & NSWindowStyleMaskFullSizeContentView) != 0;
    return titled && !fullSize ? chrome::kTitleBarHeight : 0;
}

CGRect NSWindow::contentRectForFrameRect(CGRect frame) const {
    // The height is clamped at 0, so a frame shorter than the title bar gives empty content rather
    // than a negative height; the origin is kept because both rectangles share their bottom-left
    // corner.
    frame.size.height = std::max(0.0, frame.size.height - contentTop());
    return frame;
}

CGRect NSWindow::frameRectForContentRect(CGRect content) const {
    content.size.height += contentTop();
    return content;
}

// The frame stays as it is, and relaying out the content view makes the content shrink or grow by
// the title bar height that the new style adds or removes.
void NSWindow::setStyleMask(NSWindowStyleMask style) {
    style_ = style;
    layOutContentView();
    publish();
}

void NSWindow::layOutContentView() {
    if (contentView_) contentView_->setFrame({{0, 0}, contentRectForFrameRect(frame_).size});
}

// The end timer is cancelled first so its callback cannot run later, and a group still waiting on
// this window's alpha animation is told it ended; the server is told only if the registration is
// still current.
NSWindow::~NSWindow() {
    alphaEnd_.invalidate();
    if (alphaGroup_) std::exchange(alphaGroup_, nullptr)->animationEnded();
    if (const auto server = registeredServer())
        server->destroyWindow(static_cast<platform::cg::CGWindowID>(number_));
}

// When the installed connection differs from the one that issued the number, both are cleared
// without calling the old server; the result is null whenever number_ is 0, including before the
// first orderFront.
std::shared_ptr<WindowServerConnection> NSWindow::registeredServer() {
    if (server_ && server_ != installedWindowServerConnection()) {
        server_ = nullptr;
        number_ = 0;
    }
    return number_ ? server_ : nullptr;
}

bool NSWindow::canBecomeKeyWindow() const {
    return (style_ & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
}

bool NSWindow::canBecomeMainWindow() const {
    return (style_ & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
}

// A non-activating panel may become key even when it is borderless, in addition to the titled or
// resizable case.
bool NSPanel::canBecomeKeyWindow() const {
    return NSWindow::canBecomeKeyWindow() || (styleMask() & NSWindowStyleMaskNonactivatingPanel);
}

// Floating maps to the floating level and not floating maps back to the normal level, replacing
// any level set earlier.
void NSPanel::setFloatingPanel(bool floating) {
    floating_ = floating;
    setLevel(floating ? NSFloatingWindowLevel : NSNormalWindowLevel);
}

void NSWindow::setLevel(NSWindowLevel level) {
    level_ = level;
    publish();
}

void NSWindow::setOpaque(bool opaque) {
    opaque_ = opaque;
    publish();
}

void NSWindow::setHasShadow(bool shadow) {
    hasShadow_ = shadow;
    publish();
}

void NSWindow::setCollectionBehavior(NSWindowCollectionBehavior behavior) {
    collection_ = behavior;
    publish();
}

void NSWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    publish();
}

// Evaluates alpha_ at the current instant, so a value read mid-animation is whatever the state
// gives for now.
double NSWindow::alphaValue() const { return alpha_.at(runtime::now()); }

void NSWindow::setAlphaValue(double alpha) { startAlpha(alpha, std::nullopt, nullptr); }

// Outside an animation context the change is immediate; inside one, it takes the context's
// animation and group so that the group can wait for it.
void NSWindow::Animator::setAlphaValue(double alpha) {
    NSAnimationContext* context = NSAnimationContext::currentContext();
    if (!context) {
        window_.setAlphaValue(alpha);
        return;
    }
    window_.startAlpha(alpha, context->animation(), context->group());
}

// Invalidating the timer keeps its callback from later snapping alpha_ to an old target; exchange
// clears alphaGroup_, so the group hears animationEnded once.
void NSWindow::endAlphaAnimation() {
    alphaEnd_.invalidate();
    if (auto group = std::exchange(alphaGroup_, nullptr)) group->animationEnded();
}

void NSWindow::startAlpha(double to, std::optional<platform::observation::Animation> animation,
                          std::shared_ptr<detail::AnimationGroup> group) {
    // NaN becomes 0 and other values are clamped, e.g. 1.4 becomes 1 and -0.2 becomes 0.
    to = std::isnan(to) ? 0.0 : std::clamp(to, 0.0, 1.0);
    const runtime::Instant now = runtime::now();
    // This is read before endAlphaAnimation so a new animation starts from the value the old one
    // had reached, not from its target.
    const double reached = alpha_.at(now);
    endAlphaAnimation();  // a running animation stops where it is
    // Applies at once when there is no animation, a zero, negative or NaN duration (the negated
    // comparison catches NaN), no change in value, or no runtime to run the timer.
    if (!animation || !(animation->duration > 0) || reached == to || !runtime::installedRuntime()) {
        alpha_ = AlphaState{to, to, now, std::nullopt};
        publish();
        return;
    }
    // E.g. alpha 0.2 animating to 1 over 0.5 s records from 0.2, to 1, starting now.
    alpha_ = AlphaState{reached, to, now, animation};
    // The group hears animationStarted only on the animated path, which pairs it with the single
    // animationEnded from the timer, endAlphaAnimation or the destructor.
    if (group) {
        group->animationStarted();
        alphaGroup_ = std::move(group);
    }
    // A weak reference lets the window be destroyed before the timer fires; the callback then does
    // nothing.
    std::weak_ptr<NSWindow> weak = weak_from_this();
    alphaEnd_ = runtime::Timer::after(runtime::mainQueue(), seconds(animation->duration), [weak] {
        auto self = weak.lock();
        if (!self) return;
        // When the duration has elapsed, the state settles on the target with no animation,
        // starting at the firing time.
        self->alpha_ = AlphaState{self->alpha_.to, self->alpha_.to, runtime::now(), std::nullopt};
        if (auto g = std::exchange(self->alphaGroup_, nullptr)) g->animationEnded();
        self->publish();
    });
    publish();
}

// The display flag is ignored; the content view is resized to what the new frame leaves it, and
// the server is told.
void NSWindow::setFrame(CGRect frame, bool) {
    frame_ = frame;
    layOutContentView();
    publish();
}

void NSWindow::setFrameOrigin(platform::cg::CGPoint origin) { setFrame({origin, frame_.size}); }

// This does not publish; the menu presenter captures the window weakly, so a view outliving its
// window drops the request.
void NSWindow::setContentView(std::shared_ptr<NSHostingView> view) {
    contentViewController_ = nullptr;  // a view set directly has no controller
    contentView_ = std::move(view);
    layOutContentView();
    if (contentView_) {
        contentView_->host().setMenuPresenter(
            [weak = weak_from_this()](platform::ui::MenuRequest request) {
                if (const auto self = weak.lock()) self->popUpMenu(std::move(request));
            });
    }
}

void NSWindow::setContentViewController(std::shared_ptr<NSHostingController> controller) {
    // setContentView clears the controller, so the controller is stored only after that call.
    setContentView(controller ? controller->view() : nullptr);
    contentViewController_ = std::move(controller);
    if (contentViewController_ && contentViewController_->sizingOptions() != 0)
        setContentSize(contentViewController_->view()->fittingSize());
}

// E.g. a titled window asked for 500×400 content gets a frame 400 plus the title bar height tall,
// keeping its origin.
void NSWindow::setContentSize(platform::cg::CGSize size) {
    setFrame(frameRectForContentRect({frame_.origin, size}));
}

void NSWindow::orderFront() {
    // A window closed while released when closed is never shown again.
    if (released_) return;
    visible_ = true;
    // Registers on the first ordering in, or again after the server was replaced; publish(true)
    // then raises the window.
    if (!registeredServer()) {
        if (auto server = installedWindowServerConnection()) {
            server_ = server;
            number_ =
                server->createWindow(std::static_pointer_cast<WindowContent>(shared_from_this()));
        }
    }
    publish(true);
}

void NSWindow::orderFrontRegardless() { orderFront(); }

void NSWindow::orderOut() {
    visible_ = false;
    // The key slot is cleared only when this window holds it.
    if (isKeyWindow()) keyWindow().reset();
    publish();
}

void NSWindow::makeKeyWindow() {
    // Does not order the window in; a window that may not become key leaves the current key window
    // unchanged.
    if (!canBecomeKeyWindow()) return;
    keyWindow() = weak_from_this();
}

void NSWindow::makeKeyAndOrderFront() {
    makeKeyWindow();
    orderFront();
}

bool NSWindow::isKeyWindow() const {
    auto key = keyWindow().lock();
    // Compares pointers, so this is false once the key window has been destroyed.
    return key && key.get() == this;
}

std::shared_ptr<NSWindow> NSWindow::keyWindowOfApplication() { return keyWindow().lock(); }

void NSWindow::close() {
    // Keeps the window alive through the delegate call and the rest of close.
    auto self = shared_from_this();  // a delegate may drop its reference
    if (auto d = delegate()) d->windowWillClose(*this);
    orderOut();
    // The server forgets the window and server_ is cleared, while number_ keeps its value.
    if (releasedWhenClosed_) {
        released_ = true;
        if (const auto server = registeredServer())
            server->destroyWindow(static_cast<platform::cg::CGWindowID>(number_));
        server_ = nullptr;
    }
}

std::optional<CGRect> NSWindow::closeButtonFrame() const {
    const NSWindowStyleMask needed = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;
    // Both the titled and the closable bits must be set.
    if ((style_ & needed) != needed) return std::nullopt;
    return chrome::buttonFrame(chrome::TitleBarButton::close);
}

void NSWindow::center() {
    const auto screens = NSScreen::screens();
    std::optional<NSScreen> target;
    // The key window's centre picks the screen (the key window may be this one); the main screen
    // is used when there is no key window or no screen contains that point.
    if (auto key = keyWindowOfApplication()) {
        const auto f = key->frame();
        const platform::cg::CGPoint mid{f.origin.x + f.size.width / 2,
                                        f.origin.y + f.size.height / 2};
        for (const NSScreen& s : *screens) {
            if (platform::cg::CGRectContainsPoint(s.frame(), mid)) {
                target = s;
                break;
            }
        }
    }
    if (!target) target = NSScreen::mainScreen();
    if (!target) return;
    const CGRect v = target->visibleFrame();
    // E.g. a visible frame at (0, 25) sized 1440×875 and a 400×300 window give the origin (520,
    // 312.5).
    setFrameOrigin({v.origin.x + (v.size.width - frame_.size.width) / 2,
                    v.origin.y + (v.size.height - frame_.size.height) / 2});
}

void NSWindow::setTitle(std::string title) {
    title_ = std::move(title);
    publish();
}

// The snapshot sent on every publish; the background colour, the title visibility and the key
// state are not part of it.
WindowServerState NSWindow::serverState() const {
    return {frame_,        level_,      visible_, opaque_, hasShadow_,
            ignoresMouse_, collection_, alpha_,   title_,  visibleWithoutLogin_};
}

void NSWindow::setCanBecomeVisibleWithoutLogin(bool v) {
    visibleWithoutLogin_ = v;
    publish();
}

bool NSWindow::userDragged(platform::cg::CGPoint origin) {
    const bool titled = (style_ & NSWindowStyleMaskTitled) != 0;
    // A drag is refused for a window that is not movable, or for a borderless one that is not
    // movable by its background.
    if (!movable_ || !(titled || movableByBackground_)) return false;
    setFrameOrigin(origin);
    return true;
}

// Without a current registration, changes stay local and reach the server as a whole at the next
// orderFront.
void NSWindow::publish(bool raise) {
    if (const auto server = registeredServer())
        server->updateWindow(static_cast<platform::cg::CGWindowID>(number_), serverState(), raise);
}

platform::cf::ImageRef NSWindow::renderContent(double scale,
                                               const platform::ui::Backdrop* backdrop) {
    // Pixel sizes round up: a 100.5-point width is 201 pixels at scale 2, and 151 pixels at scale
    // 1.5 (150.75 rounded up).
    const int width = static_cast<int>(std::ceil(frame_.size.width * scale));
    const int height = static_cast<int>(std::ceil(frame_.size.height * scale));
    // An empty or negative size draws nothing and returns null.
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const bool titled = (style_ & NSWindowStyleMaskTitled) != 0;
    // A titled window has the platform's rounded corners: nothing is drawn outside them.
    if (titled) chrome::clipToWindowShape(cr, frame_.size);
    // An opaque window paints its background at full alpha, whatever the colour's own alpha; a
    // fully clear colour paints nothing.
    if (background_.alpha > 0) {
        cairo_set_source_rgba(cr, background_.red, background_.green, background_.blue,
                              opaque_ ? 1.0 : background_.alpha);
        cairo_paint(cr);
    }
    // The content view, below the title bar.
    const double top = contentTop();
    // Save and restore confine the translation to the content, so the title bar is drawn at the
    // frame's top.
    cairo_save(cr);
    cairo_translate(cr, 0, top);
    if (contentView_ && contentView_->wantsLayer()) {
        const platform::ui::RGBA layer = contentView_->layerBackgroundColor();
        if (layer.alpha > 0) {
            const auto size = contentRectForFrameRect(frame_).size;
            cairo_rectangle(cr, 0, 0, size.width, size.height);
            cairo_set_source_rgba(cr, layer.red, layer.green, layer.blue, layer.alpha);
            cairo_fill(cr);
        }
    }
    if (contentView_) {
        // What lies behind the content starts `top` points further down the backdrop.
        std::optional<platform::ui::Backdrop> shifted;
        if (backdrop) {
            shifted = *backdrop;
            shifted->origin.y += top;
        }
        contentView_->host().draw(cr, scale, shifted ? &*shifted : nullptr);
    }
    cairo_restore(cr);
    if (titled) {
        chrome::drawTitleBar(
            cr, frame_.size.width,
            {.title = titleVisibility_ == NSWindowTitleVisibility::visible ? title_ : "",
             .closable = (style_ & NSWindowStyleMaskClosable) != 0,
             .miniaturizable = (style_ & NSWindowStyleMaskMiniaturizable) != 0,
             .zoomable = (style_ & NSWindowStyleMaskResizable) != 0});
    }
    // The context is released before the surface, and the image is made from the surface before
    // the surface reference is dropped.
    cairo_destroy(cr);
    auto image = platform::ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

void NSWindow::popUpMenu(platform::ui::MenuRequest request) {
    // The anchor is copied before the request is moved into the menu.
    const CGRect a = request.anchor;
    auto menu = NSMenu::forRequest(std::move(request));
    // Under the anchor, left edges aligned: from the content's top-left coordinates to the
    // framework's, whose y grows upwards from the frame's bottom.
    const double contentTopY = frame_.origin.y + frame_.size.height - contentTop();
    // E.g. an untitled window at (100, 200) that is 500 tall has its content top at y 700; an
    // anchor at (10, 40) and 20 tall opens the menu at (110, 638), 2 points below the anchor.
    menu->popUpAt({frame_.origin.x + a.origin.x, contentTopY - (a.origin.y + a.size.height) - 2});
}

platform::cg::CGPoint NSWindow::inContent(platform::cg::CGPoint point) const {
    // Only y shifts, by the title bar height; the window and its content share their left edge.
    return {point.x, point.y - contentTop()};
}

void NSWindow::pointerMoved(platform::cg::CGPoint point) {
    if (ignoresMouse_ || !contentView_) return;
    // Over the title bar the pointer has left the content.
    if (point.y < contentTop()) {
        contentView_->host().pointerExited();
        return;
    }
    contentView_->host().pointerMoved(inContent(point));
}

void NSWindow::pointerExited() {
    if (contentView_) contentView_->host().pointerExited();
}

void NSWindow::pointerDown(platform::cg::CGPoint point) {
    if (ignoresMouse_) return;
    // A press on the close button never reaches the content, and a press elsewhere in the title
    // bar goes nowhere.
    closeButtonPressed_ = contains(closeButtonFrame(), point);
    if (!closeButtonPressed_ && point.y >= contentTop() && contentView_)
        contentView_->host().pointerDown(inContent(point));
}

void NSWindow::pointerUp(platform::cg::CGPoint point) {
    if (ignoresMouse_) return;
    // exchange clears the flag whether or not the release closes the window.
    if (std::exchange(closeButtonPressed_, false)) {
        // A release off the button cancels the press, as the platform's buttons do.
        if (contains(closeButtonFrame(), point)) close();
        return;
    }
    // A press that began in the content ends there, wherever the release is (a drag).
    if (contentView_) contentView_->host().pointerUp(inContent(point));
}

void NSWindow::scrollWheel(platform::cg::CGPoint point, const platform::ui::ScrollEvent& event) {
    // Scrolls over the title bar are dropped.
    if (!ignoresMouse_ && contentView_ && point.y >= contentTop())
        contentView_->host().scrollWheel(inContent(point), event);
}

void NSWindow::keyDown(const platform::ui::KeyEvent& event) {
    // Keys reach the content whatever ignoresMouse_ or the key window is.
    if (contentView_) contentView_->host().keyDown(event);
}

}  // namespace platform::appkit
