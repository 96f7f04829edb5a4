#include "platform/appkit/NSWindow.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/appkit/NSScreen.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/CairoImage.h"

namespace platform::appkit {

namespace runtime = platform::runtime;
using platform::cg::CGRect;

namespace {
std::weak_ptr<NSWindow>& keyWindow() {
    static constinit const runtime::ContextSlot<std::weak_ptr<NSWindow>> slot{
        [] { return std::make_shared<std::weak_ptr<NSWindow>>(); }};
    return slot.get();  // main thread only
}

// The close button: a circle in the top-left corner, as the title bar draws it.
constexpr double kCloseButtonInset = 8;
constexpr double kCloseButtonSize = 12;

bool contains(const std::optional<CGRect>& r, platform::cg::CGPoint p) {
    return r && platform::cg::CGRectContainsPoint(*r, p);
}

runtime::Duration seconds(double s) {
    return std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(s));
}
}  // namespace

NSWindow::NSWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing,
                   bool defer)
    : style_(style), frame_(contentRect), backing_(backing), deferred_(defer) {}

NSWindow::~NSWindow() {
    alphaEnd_.invalidate();
    if (alphaGroup_) std::exchange(alphaGroup_, nullptr)->animationEnded();
    if (const auto server = registeredServer())
        server->destroyWindow(static_cast<platform::cg::CGWindowID>(number_));
}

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

bool NSPanel::canBecomeKeyWindow() const {
    return NSWindow::canBecomeKeyWindow() || (styleMask() & NSWindowStyleMaskNonactivatingPanel);
}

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

double NSWindow::alphaValue() const { return alpha_.at(runtime::now()); }

void NSWindow::setAlphaValue(double alpha) { startAlpha(alpha, std::nullopt, nullptr); }

void NSWindow::Animator::setAlphaValue(double alpha) {
    NSAnimationContext* context = NSAnimationContext::currentContext();
    if (!context) {
        window_.setAlphaValue(alpha);
        return;
    }
    window_.startAlpha(alpha, context->animation(), context->group());
}

void NSWindow::endAlphaAnimation() {
    alphaEnd_.invalidate();
    if (auto group = std::exchange(alphaGroup_, nullptr)) group->animationEnded();
}

void NSWindow::startAlpha(double to, std::optional<platform::observation::Animation> animation,
                          std::shared_ptr<detail::AnimationGroup> group) {
    to = std::isnan(to) ? 0.0 : std::clamp(to, 0.0, 1.0);
    const runtime::Instant now = runtime::now();
    const double reached = alpha_.at(now);
    endAlphaAnimation();  // a running animation stops where it is
    if (!animation || !(animation->duration > 0) || reached == to || !runtime::installedRuntime()) {
        alpha_ = AlphaState{to, to, now, std::nullopt};
        publish();
        return;
    }
    alpha_ = AlphaState{reached, to, now, animation};
    if (group) {
        group->animationStarted();
        alphaGroup_ = std::move(group);
    }
    std::weak_ptr<NSWindow> weak = weak_from_this();
    alphaEnd_ = runtime::Timer::after(runtime::mainQueue(), seconds(animation->duration), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->alpha_ = AlphaState{self->alpha_.to, self->alpha_.to, runtime::now(), std::nullopt};
        if (auto g = std::exchange(self->alphaGroup_, nullptr)) g->animationEnded();
        self->publish();
    });
    publish();
}

void NSWindow::setFrame(CGRect frame, bool) {
    frame_ = frame;
    if (contentView_) contentView_->setFrame({{0, 0}, frame.size});
    publish();
}

void NSWindow::setFrameOrigin(platform::cg::CGPoint origin) { setFrame({origin, frame_.size}); }

void NSWindow::setContentView(std::shared_ptr<NSHostingView> view) {
    contentViewController_ = nullptr;  // a view set directly has no controller
    contentView_ = std::move(view);
    if (contentView_) contentView_->setFrame({{0, 0}, frame_.size});
}

void NSWindow::setContentViewController(std::shared_ptr<NSHostingController> controller) {
    setContentView(controller ? controller->view() : nullptr);
    contentViewController_ = std::move(controller);
    if (contentViewController_ && contentViewController_->sizingOptions() != 0)
        setContentSize(contentViewController_->view()->fittingSize());
}

void NSWindow::setContentSize(platform::cg::CGSize size) { setFrame({frame_.origin, size}); }

void NSWindow::orderFront() {
    if (released_) return;
    visible_ = true;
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
    if (isKeyWindow()) keyWindow().reset();
    publish();
}

void NSWindow::makeKeyWindow() {
    if (!canBecomeKeyWindow()) return;
    keyWindow() = weak_from_this();
}

void NSWindow::makeKeyAndOrderFront() {
    makeKeyWindow();
    orderFront();
}

bool NSWindow::isKeyWindow() const {
    auto key = keyWindow().lock();
    return key && key.get() == this;
}

std::shared_ptr<NSWindow> NSWindow::keyWindowOfApplication() { return keyWindow().lock(); }

void NSWindow::close() {
    auto self = shared_from_this();  // a delegate may drop its reference
    if (auto d = delegate()) d->windowWillClose(*this);
    orderOut();
    if (releasedWhenClosed_) {
        released_ = true;
        if (const auto server = registeredServer())
            server->destroyWindow(static_cast<platform::cg::CGWindowID>(number_));
        server_ = nullptr;
    }
}

std::optional<CGRect> NSWindow::closeButtonFrame() const {
    const NSWindowStyleMask needed = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;
    if ((style_ & needed) != needed) return std::nullopt;
    return CGRect{{kCloseButtonInset, kCloseButtonInset}, {kCloseButtonSize, kCloseButtonSize}};
}

void NSWindow::center() {
    const auto screens = NSScreen::screens();
    std::optional<NSScreen> target;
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
    setFrameOrigin({v.origin.x + (v.size.width - frame_.size.width) / 2,
                    v.origin.y + (v.size.height - frame_.size.height) / 2});
}

void NSWindow::setTitle(std::string title) {
    title_ = std::move(title);
    publish();
}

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
    if (!movable_ || !(titled || movableByBackground_)) return false;
    setFrameOrigin(origin);
    return true;
}

void NSWindow::publish(bool raise) {
    if (const auto server = registeredServer())
        server->updateWindow(static_cast<platform::cg::CGWindowID>(number_), serverState(), raise);
}

platform::cf::ImageRef NSWindow::renderContent(double scale,
                                               const platform::ui::Backdrop* backdrop) {
    const int width = static_cast<int>(std::ceil(frame_.size.width * scale));
    const int height = static_cast<int>(std::ceil(frame_.size.height * scale));
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    if (background_.alpha > 0) {
        cairo_set_source_rgba(cr, background_.red, background_.green, background_.blue,
                              opaque_ ? 1.0 : background_.alpha);
        cairo_paint(cr);
    }
    if (contentView_ && contentView_->wantsLayer()) {
        const platform::ui::RGBA layer = contentView_->layerBackgroundColor();
        if (layer.alpha > 0) {
            cairo_set_source_rgba(cr, layer.red, layer.green, layer.blue, layer.alpha);
            cairo_paint(cr);
        }
    }
    if (contentView_) contentView_->host().draw(cr, scale, backdrop);
    if (const auto button = closeButtonFrame()) {
        const double r = button->size.width / 2;
        cairo_arc(cr, button->origin.x + r, button->origin.y + r, r, 0, 2 * 3.141592653589793);
        cairo_set_source_rgb(cr, 1.0, 0.37, 0.34);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    auto image = platform::ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

void NSWindow::pointerMoved(platform::cg::CGPoint point) {
    if (!ignoresMouse_ && contentView_) contentView_->host().pointerMoved(point);
}

void NSWindow::pointerExited() {
    if (contentView_) contentView_->host().pointerExited();
}

void NSWindow::pointerDown(platform::cg::CGPoint point) {
    if (ignoresMouse_) return;
    closeButtonPressed_ = contains(closeButtonFrame(), point);
    if (!closeButtonPressed_ && contentView_) contentView_->host().pointerDown(point);
}

void NSWindow::pointerUp(platform::cg::CGPoint point) {
    if (ignoresMouse_) return;
    if (std::exchange(closeButtonPressed_, false)) {
        // A release off the button cancels the press, as the platform's buttons do.
        if (contains(closeButtonFrame(), point)) close();
        return;
    }
    if (contentView_) contentView_->host().pointerUp(point);
}

void NSWindow::scrollWheel(platform::cg::CGPoint point, const platform::ui::ScrollEvent& event) {
    if (!ignoresMouse_ && contentView_) contentView_->host().scrollWheel(point, event);
}

}  // namespace platform::appkit
