// Input events as the application framework hands them to event monitors: the event types and
// masks the system watches, the current pointer position, and global and local monitors. A
// global monitor sees the events sent to other applications (the system may refuse one); a local
// monitor sees the events sent to this application's own windows and may consume them. Handlers
// run on the main thread. The events themselves come from the machine (EventSource.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/cg/CGGeometry.h"

namespace platform::appkit {

using NSPoint = platform::cg::CGPoint;

enum NSEventType : std::uint32_t {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
};

// Where a scroll gesture on a trackpad is (phase), or its momentum after the fingers left
// (momentumPhase); a mouse wheel's events have neither.
enum NSEventPhase : std::uint32_t {
    NSEventPhaseNone = 0,
    NSEventPhaseBegan = 1,
    NSEventPhaseStationary = 2,
    NSEventPhaseChanged = 4,
    NSEventPhaseEnded = 8,
    NSEventPhaseCancelled = 16,
    NSEventPhaseMayBegin = 32,
};

// The modifier keys held, the platform's device-independent bits.
using NSEventModifierFlags = std::uint32_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1u << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1u << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1u << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1u << 20;

using NSEventMask = std::uint64_t;
constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return NSEventMask{1} << type; }
inline constexpr NSEventMask NSEventMaskLeftMouseDown =
    NSEventMaskFromType(NSEventTypeLeftMouseDown);
inline constexpr NSEventMask NSEventMaskRightMouseDown =
    NSEventMaskFromType(NSEventTypeRightMouseDown);
inline constexpr NSEventMask NSEventMaskMouseMoved = NSEventMaskFromType(NSEventTypeMouseMoved);
inline constexpr NSEventMask NSEventMaskOtherMouseDown =
    NSEventMaskFromType(NSEventTypeOtherMouseDown);
inline constexpr NSEventMask NSEventMaskLeftMouseUp = NSEventMaskFromType(NSEventTypeLeftMouseUp);
inline constexpr NSEventMask NSEventMaskRightMouseUp = NSEventMaskFromType(NSEventTypeRightMouseUp);
inline constexpr NSEventMask NSEventMaskOtherMouseUp = NSEventMaskFromType(NSEventTypeOtherMouseUp);
inline constexpr NSEventMask NSEventMaskKeyDown = NSEventMaskFromType(NSEventTypeKeyDown);
inline constexpr NSEventMask NSEventMaskKeyUp = NSEventMaskFromType(NSEventTypeKeyUp);
inline constexpr NSEventMask NSEventMaskScrollWheel = NSEventMaskFromType(NSEventTypeScrollWheel);

// An opaque monitor token, answered when a monitor is installed and given back to remove it.
struct NSEventMonitor {
    std::uint64_t id = 0;
    friend bool operator==(const NSEventMonitor&, const NSEventMonitor&) = default;
};

class NSEvent {
  public:
    NSEvent(NSEventType type, NSPoint locationInWindow)
        : type_(type), locationInWindow_(locationInWindow) {}

    // A scroll-wheel event: the deltas in points when precise (a trackpad), else in lines.
    struct Scroll {
        double deltaX = 0, deltaY = 0;
        NSEventPhase phase = NSEventPhaseNone;
        NSEventPhase momentumPhase = NSEventPhaseNone;
        bool hasPreciseScrollingDeltas = false;
    };
    static NSEvent scrollWheel(NSPoint locationInWindow, Scroll scroll) {
        NSEvent event(NSEventTypeScrollWheel, locationInWindow);
        event.scroll_ = scroll;
        return event;
    }
    // A key-down or key-up event.
    static NSEvent key(NSEventType type, NSPoint locationInWindow, std::string characters,
                       std::uint16_t keyCode, NSEventModifierFlags modifierFlags) {
        NSEvent event(type, locationInWindow);
        event.characters_ = std::move(characters);
        event.keyCode_ = keyCode;
        event.modifierFlags_ = modifierFlags;
        return event;
    }

    NSEventType type() const { return type_; }
    // Where the event happened, in screen coordinates (origin at the bottom left of the primary
    // screen) for an event outside any window of this application.
    NSPoint locationInWindow() const { return locationInWindow_; }
    // Scroll-wheel events: the deltas, the gesture's phases and whether the deltas are precise.
    double scrollingDeltaX() const { return scroll_.deltaX; }
    double scrollingDeltaY() const { return scroll_.deltaY; }
    NSEventPhase phase() const { return scroll_.phase; }
    NSEventPhase momentumPhase() const { return scroll_.momentumPhase; }
    bool hasPreciseScrollingDeltas() const { return scroll_.hasPreciseScrollingDeltas; }
    // Key events: the characters typed (UTF-8), the key's hardware code; every event: the
    // modifier keys held.
    const std::string& characters() const { return characters_; }
    std::uint16_t keyCode() const { return keyCode_; }
    NSEventModifierFlags modifierFlags() const { return modifierFlags_; }

    // The pointer's position now, in screen coordinates (origin at the bottom left of the
    // primary screen); it may have moved on since an event was made. Any thread; no lock.
    static NSPoint mouseLocation();

    using GlobalHandler = std::function<void(const NSEvent&)>;
    // The handler answers the event to pass on, or nothing to consume it.
    using LocalHandler = std::function<std::optional<NSEvent>(const NSEvent&)>;

    // Installs a monitor of the events of `mask` sent to other applications; nothing when the
    // system refuses it (the process may not watch other applications' input).
    static std::optional<NSEventMonitor> addGlobalMonitorForEventsMatchingMask(
        NSEventMask mask, GlobalHandler handler);
    // Installs a monitor of the events of `mask` sent to this application; never refused.
    static NSEventMonitor addLocalMonitorForEventsMatchingMask(NSEventMask mask,
                                                               LocalHandler handler);
    // Removes a monitor; an unknown or removed token is ignored. A monitor removed while an
    // event is being delivered is not called for it any more.
    static void removeMonitor(const NSEventMonitor& monitor);

  private:
    NSEventType type_;
    NSPoint locationInWindow_;
    Scroll scroll_{};
    std::string characters_{};
    std::uint16_t keyCode_ = 0;
    NSEventModifierFlags modifierFlags_ = 0;
};

}  // namespace platform::appkit
