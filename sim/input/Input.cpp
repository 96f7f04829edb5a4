/*
 * Turns test input into application events: pointer moves, buttons, scroll and keys. Each post
 * reads or updates the pointer and the event count under the kernel's lock and hit-tests the stack
 * there. It then queues delivery on the main queue, where local monitors run and the event reaches
 * an own window's content; other hits go to the local or global monitors only. Dispatch, shared
 * with each queued delivery, tracks the hovered own window and the last Delivery from the main
 * queue, while pointer_ and eventsPosted_ stay under the kernel's lock.
 */
#include "sim/input/Input.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WindowServerConnection.h"
#include "platform/cg/CoordinateFlip.h"
#include "platform/runtime/Executor.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/View.h"
#include "sim/Kernel.h"

namespace sim {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
using platform::cg::CGPoint;

// The own window the pointer is over, for hover, and where the last event went: main thread
// only. Shared with the deliveries still queued, so that one that runs after the World went
// reaches nothing of it.
struct Input::Dispatch {
    // Id of the own window under the pointer; 0 means none.
    platform::cg::CGWindowID window = 0;
    // Weak, so hover tracking does not keep a closed window's content alive.
    std::weak_ptr<appkit::WindowContent> content;
    // Empty until the first delivery has run.
    std::optional<Delivery> last;

    // The pointer is over `hit` now (none: over no own window): the window it left hears so
    // first.
    void moveTo(const StackHit& hit) {
        // Only an own-window hit counts; any other gives 0, e.g. moving from own window 5 onto
        // another application's window sends pointerExited to window 5's content.
        const platform::cg::CGWindowID now = hit.kind == StackHit::Kind::own ? hit.window : 0;
        if (window && window != now) {
            // A content already gone hears nothing.
            if (auto left = content.lock()) left->pointerExited();
        }
        window = now;
        content = now ? hit.content : std::weak_ptr<appkit::WindowContent>{};
    }
};

namespace {

// May-begin counts as began and stationary as changed; none gives none.
ui::ScrollPhase scrollPhase(appkit::NSEventPhase phase) {
    switch (phase) {
    case appkit::NSEventPhaseBegan:
    case appkit::NSEventPhaseMayBegin:
        return ui::ScrollPhase::began;
    case appkit::NSEventPhaseChanged:
    case appkit::NSEventPhaseStationary:
        return ui::ScrollPhase::changed;
    case appkit::NSEventPhaseEnded:
        return ui::ScrollPhase::ended;
    case appkit::NSEventPhaseCancelled:
        return ui::ScrollPhase::cancelled;
    case appkit::NSEventPhaseNone:
        break;
    }
    return ui::ScrollPhase::none;
}

// Hands the event to the window's content, in the window's coordinates.
void intoContent(const appkit::NSEvent& event, const StackHit& hit, CGPoint local) {
    // Nothing happens if the content has gone since the hit test.
    auto content = hit.content.lock();
    if (!content) return;
    switch (event.type()) {
    case appkit::NSEventTypeMouseMoved:
        content->pointerMoved(local);
        break;
    case appkit::NSEventTypeLeftMouseDown:
        content->pointerDown(local);
        break;
    case appkit::NSEventTypeLeftMouseUp:
        content->pointerUp(local);
        break;
    case appkit::NSEventTypeScrollWheel:
        content->scrollWheel(local, {.deltaX = event.scrollingDeltaX(),
                                     .deltaY = event.scrollingDeltaY(),
                                     .phase = scrollPhase(event.phase()),
                                     .momentumPhase = scrollPhase(event.momentumPhase()),
                                     .hasPreciseScrollingDeltas =
                                         event.hasPreciseScrollingDeltas()});
        break;
    default:
        break;  // other buttons reach the monitors only
    }
}

// Left and right have their own event types; any other button uses the other-mouse types.
appkit::NSEventType buttonType(MouseButton button, bool down) {
    switch (button) {
    case MouseButton::left:
        return down ? appkit::NSEventTypeLeftMouseDown : appkit::NSEventTypeLeftMouseUp;
    case MouseButton::right:
        return down ? appkit::NSEventTypeRightMouseDown : appkit::NSEventTypeRightMouseUp;
    case MouseButton::other:
        break;
    }
    return down ? appkit::NSEventTypeOtherMouseDown : appkit::NSEventTypeOtherMouseUp;
}

}  // namespace

Input::Input(Kernel& kernel) : kernel_(kernel), dispatch_(std::make_shared<Dispatch>()) {}

Input::~Input() = default;

void Input::movePointer(CGPoint point) {
    {
        auto lock = kernel_.lock();
        pointer_ = point;
    }
    // A move carries no scroll and never activates.
    post(appkit::NSEventTypeMouseMoved, {}, false);
}

// Moves the pointer and the framework's mouse location but posts no event and counts nothing, so
// no monitor or content hears it.
void Input::setPointer(CGPoint point) {
    appkit::NSPoint location;
    {
        auto lock = kernel_.lock();
        pointer_ = point;
        location = platform::cg::flip(point, kernel_.mainDisplayHeightLocked());
    }
    appkit::events::setMouseLocation(location);
}

CGPoint Input::pointer() const {
    auto lock = kernel_.lock();
    return pointer_;
}

// Only a press activates the application under the pointer; releases do not.
void Input::mouseDown(MouseButton button) { post(buttonType(button, true), {}, true); }

void Input::mouseUp(MouseButton button) { post(buttonType(button, false), {}, false); }

void Input::scrollWheel(const ScrollInput& scroll) {
    post(appkit::NSEventTypeScrollWheel, scroll, false);
}

void Input::keyDown(const KeyInput& key) {
    postKey(appkit::NSEvent::key(appkit::NSEventTypeKeyDown, {}, key.characters, key.keyCode,
                                 key.modifierFlags));
}

void Input::keyUp(const KeyInput& key) {
    postKey(appkit::NSEvent::key(appkit::NSEventTypeKeyUp, {}, key.characters, key.keyCode,
                                 key.modifierFlags));
}

void Input::setGlobalEventMonitorsAllowed(bool allowed) {
    appkit::events::setGlobalMonitorsAllowed(allowed);
}

int Input::eventsPosted() const {
    auto lock = kernel_.lock();
    return eventsPosted_;
}

std::optional<Input::Delivery> Input::lastDelivery() const { return dispatch_->last; }

platform::cg::CGWindowID Input::ownWindowUnderPointer() const { return dispatch_->window; }

// Location, hit and the point within the hit window are all read under one lock, so they describe
// the same pointer position.
void Input::post(appkit::NSEventType type, const ScrollInput& scroll, bool activates) {
    appkit::NSPoint location;
    StackHit hit;
    CGPoint local;
    {
        auto lock = kernel_.lock();
        location = platform::cg::flip(pointer_, kernel_.mainDisplayHeightLocked());
        hit = kernel_.hitTestLocked(pointer_);
        // Relative to the hit frame's origin, e.g. pointer (300, 200) over a frame at (100, 50)
        // gives (200, 150).
        local = {pointer_.x - hit.frame.origin.x, pointer_.y - hit.frame.origin.y};
        ++eventsPosted_;
    }
    // The mouse location is set now, before the event is delivered on the main queue.
    appkit::events::setMouseLocation(location);
    // Activates only for a press over another process's window; own windows and own-process hits
    // are not activated through the kernel.
    if (activates && hit.kind == StackHit::Kind::other) kernel_.activate(hit.pid);
    appkit::NSEvent event = type == appkit::NSEventTypeScrollWheel
                                ? appkit::NSEvent::scrollWheel(
                                      location, {.deltaX = scroll.deltaX,
                                                 .deltaY = scroll.deltaY,
                                                 .phase = scroll.phase,
                                                 .momentumPhase = scroll.momentumPhase,
                                                 .hasPreciseScrollingDeltas =
                                                     scroll.hasPreciseScrollingDeltas})
                                : appkit::NSEvent(type, location);
    // Captures copies of the hit and the shared dispatch, so the delivery takes no lock.
    auto deliver = [event = std::move(event), hit = std::move(hit), local, dispatch = dispatch_] {
        const bool moved = event.type() == appkit::NSEventTypeMouseMoved;
        Delivery delivery{event.type()};
        if (hit.kind == StackHit::Kind::own) {
            delivery.monitors = appkit::events::Route::local;
            // Local monitors may swallow or replace the event; only what they pass reaches the
            // content, and delivery.window stays unset when they swallow it.
            const auto passed = appkit::events::deliverLocal(event, delivery.monitorsRan);
            // Hover moves before the content sees the event, so the old window's pointerExited
            // comes before the new window's pointerMoved.
            if (moved) dispatch->moveTo(hit);
            if (passed) {
                intoContent(*passed, hit, local);
                delivery.window = hit.window;
            }
            dispatch->last = delivery;
            return;
        }
        // A hit in the own process but not on an own window runs local monitors; every other hit
        // runs global ones, and no content receives the event.
        delivery.monitors = hit.kind == StackHit::Kind::ownProcess ? appkit::events::Route::local
                                                                    : appkit::events::Route::global;
        delivery.monitorsRan = appkit::events::deliver(event, delivery.monitors);
        if (moved) dispatch->moveTo(hit);
        dispatch->last = delivery;
    };
    platform::runtime::mainQueue().async(std::move(deliver));
}

// Keys skip the hit test and the pointer; the key window is looked up at delivery time, not when
// posting.
void Input::postKey(appkit::NSEvent event) {
    {
        auto lock = kernel_.lock();
        ++eventsPosted_;
    }
    // As the pointer's events go into the window under it, keys go into the key window's
    // content, after the local monitors.
    auto deliver = [event = std::move(event), dispatch = dispatch_] {
        Delivery delivery{event.type()};
        const std::shared_ptr<appkit::NSWindow> window = appkit::NSWindow::keyWindowOfApplication();
        // With no key window, only global monitors see the key.
        if (!window) {
            delivery.monitors = appkit::events::Route::global;
            delivery.monitorsRan = appkit::events::deliver(event, appkit::events::Route::global);
            dispatch->last = delivery;
            return;
        }
        delivery.monitors = appkit::events::Route::local;
        const auto passed = appkit::events::deliverLocal(event, delivery.monitorsRan);
        // Only key downs reach the content; key ups stop after the local monitors.
        if (passed && passed->type() == appkit::NSEventTypeKeyDown) {
            const std::shared_ptr<appkit::WindowContent> content = window;
            content->keyDown(
                ui::KeyEvent{passed->characters(), passed->keyCode(), passed->modifierFlags()});
            // The window number is recorded only when the content received the key.
            delivery.window = static_cast<platform::cg::CGWindowID>(window->windowNumber());
        }
        dispatch->last = delivery;
    };
    platform::runtime::mainQueue().async(std::move(deliver));
}

}  // namespace sim
