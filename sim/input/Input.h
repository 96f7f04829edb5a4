// The input area of the simulated machine: the pointer, the mouse buttons, the scroll wheel and
// the keyboard, and the one dispatcher that takes each event where a person's would go. An
// event at the pointer hit-tests the machine's one stack of windows (Kernel::hitTestLocked:
// higher levels first; within a level another application in front over every window, then the
// application's own windows over the others, each kind in its order). Over one of the application's own windows it goes to the local monitors and,
// unless one consumed it, into that window's content (hover, leaving the window it left first;
// presses; scrolls with their phases); over a window of the application's own process it goes
// to the local monitors; over a tile of the Stage Manager strip, another application's window or
// nothing, to the global monitors. Keys go the same way into the application's key window: the
// local monitors first, then the window's content (its view host's focused view; Tab moves the
// focus), while the application has a key window, else to the global monitors.
// A mouse-down over another application's window activates that application. Events are
// delivered on the main queue, so a runtime must be installed; the pointer's position (NSEvent's
// mouseLocation, bottom-left origin) is set at once.
//
// Not simulated: drags, double clicks, event coalescing, key repeat, the application under the
// pointer receiving the event itself, activation by a press on one of the application's own
// windows, and key-window changes made by a press.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/cg/CGWindow.h"
#include "platform/cg/CGGeometry.h"

namespace sim {

class Kernel;

enum class MouseButton { left, right, other };

// A scroll at the pointer: a trackpad's (precise deltas in points, with its gesture's phases)
// or a mouse wheel's (lines, no phases).
struct ScrollInput {
    double deltaX = 0, deltaY = 0;
    platform::appkit::NSEventPhase phase = platform::appkit::NSEventPhaseNone;
    platform::appkit::NSEventPhase momentumPhase = platform::appkit::NSEventPhaseNone;
    bool hasPreciseScrollingDeltas = false;
};

// A key pressed or released: the characters it types, its hardware code, the modifiers held.
struct KeyInput {
    std::string characters{};
    std::uint16_t keyCode = 0;
    platform::appkit::NSEventModifierFlags modifierFlags = 0;
};

class Input {
  public:
    explicit Input(Kernel& kernel);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Points are global, origin at the top left of the main display.
    void movePointer(platform::cg::CGPoint point);  // moves it and posts a mouse-moved event
    void setPointer(platform::cg::CGPoint point);   // moves it without an event
    platform::cg::CGPoint pointer() const;
    void mouseDown(MouseButton button = MouseButton::left);  // at the pointer
    void mouseUp(MouseButton button = MouseButton::left);
    void scrollWheel(const ScrollInput& scroll);
    void keyDown(const KeyInput& key);
    void keyUp(const KeyInput& key);
    void setGlobalEventMonitorsAllowed(bool allowed);
    int eventsPosted() const;

    // Where the dispatcher took an event: to which monitors and how many of them ran, and the
    // own window whose content it reached (0: none, as when a local monitor consumed it).
    struct Delivery {
        platform::appkit::NSEventType type{};
        platform::appkit::events::Route monitors = platform::appkit::events::Route::global;
        std::size_t monitorsRan = 0;
        platform::cg::CGWindowID window = 0;
    };
    // The last event delivered (nothing before the first); main thread.
    std::optional<Delivery> lastDelivery() const;
    // The own window the pointer is over as the last move left it (0: none); main thread.
    platform::cg::CGWindowID ownWindowUnderPointer() const;

  private:
    struct Dispatch;
    // Posts an event of `type` at the pointer to where the one stack sends it.
    void post(platform::appkit::NSEventType type, const ScrollInput& scroll, bool activates);
    void postKey(platform::appkit::NSEvent event);

    Kernel& kernel_;
    std::shared_ptr<Dispatch> dispatch_;  // main thread only
    // Guarded by the kernel's lock.
    platform::cg::CGPoint pointer_{};
    int eventsPosted_ = 0;
};

}  // namespace sim
