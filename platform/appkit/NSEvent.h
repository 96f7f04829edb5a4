// Input events as the application framework hands them to event monitors: the event types and
// masks the system watches, the current pointer position, and global and local monitors. A
// global monitor sees the events sent to other applications (the system may refuse one); a local
// monitor sees the events sent to this application's own windows and may consume them. Handlers
// run on the main thread. The events themselves come from the machine (EventSource.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/cg/CGGeometry.h"

namespace platform::appkit {

using NSPoint = platform::cg::CGPoint;

enum NSEventType : std::uint32_t {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeOtherMouseDown = 25,
};

using NSEventMask = std::uint64_t;
constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return NSEventMask{1} << type; }
inline constexpr NSEventMask NSEventMaskLeftMouseDown =
    NSEventMaskFromType(NSEventTypeLeftMouseDown);
inline constexpr NSEventMask NSEventMaskRightMouseDown =
    NSEventMaskFromType(NSEventTypeRightMouseDown);
inline constexpr NSEventMask NSEventMaskMouseMoved = NSEventMaskFromType(NSEventTypeMouseMoved);
inline constexpr NSEventMask NSEventMaskOtherMouseDown =
    NSEventMaskFromType(NSEventTypeOtherMouseDown);

// An opaque monitor token, answered when a monitor is installed and given back to remove it.
struct NSEventMonitor {
    std::uint64_t id = 0;
    friend bool operator==(const NSEventMonitor&, const NSEventMonitor&) = default;
};

class NSEvent {
  public:
    NSEvent(NSEventType type, NSPoint locationInWindow)
        : type_(type), locationInWindow_(locationInWindow) {}

    NSEventType type() const { return type_; }
    // Where the event happened, in screen coordinates (origin at the bottom left of the primary
    // screen) for an event outside any window of this application.
    NSPoint locationInWindow() const { return locationInWindow_; }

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
};

}  // namespace platform::appkit
