// The operations on the real window behind a window record: bring it to the front, close it,
// minimise or restore it, hide or show its application, zoom it, enter or leave full screen,
// move and resize it, quit its application. Every accessibility write and action of every
// operation runs on the one manipulation queue, one block at a time, while the awaiting task is
// suspended; the other steps run on the shared executor, never on the caller's own.
//
// An operation that changes the window's state updates the flags of the record it was given
// (the caller's copy; the store learns of the change through the tracker), and only once every
// step succeeded. Those operations take the record by reference: await them at once, while the
// record lives.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/cg/CGGeometry.h"
#include "platform/runtime/Continuation.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/AccessibilityError.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/WindowManipulationError.h"

namespace vexilo {

// What an operation raises: one of its own errors, or `AccessibilityError::operationFailed`
// when a write or an action met an application that did not answer (cannot-complete).
using WindowOperationError = std::variant<WindowManipulationError, AccessibilityError>;
template <class T = void>
using WindowOperationResult = std::expected<T, WindowOperationError>;

// "com.vexilo.axManipulation": the serial queue of every write and action of these operations
// in the process. Made on first use, kept for the life of the process.
const platform::runtime::SerialQueue& manipulationQueue();

// Runs `body` as one block on the manipulation queue and answers its value once the block has
// run. The awaiting task is suspended meanwhile, not blocked.
template <class Body>
auto offMain(Body body) -> platform::runtime::Task<std::invoke_result_t<Body&>> {
    using Result = std::invoke_result_t<Body&>;
    namespace rt = platform::runtime;
    auto start = [&body](rt::Continuation<Result> continuation) {
        manipulationQueue().async(
            [continuation, body = std::move(body)]() mutable { continuation.resume(body()); });
    };
    auto value = co_await rt::withContinuation<Result>("offMain(_:)", std::move(start));
    co_return value;
}

// Unhides the application, un-minimises the window, brings the process and the window to the
// front (through the private framework, when it is there), raises the window, makes it main
// and activates the application. On success the owner is no longer hidden and the window no
// longer minimised. Raises applicationNotFound when the owner does not run.
platform::runtime::Task<WindowOperationResult<>> focus(CapturedWindow& window);

// Presses the close button: the record's own, else the one the window reports. Raises
// closeButtonNotFound when there is neither.
platform::runtime::Task<WindowOperationResult<>> close(CapturedWindow window);

// Minimises with the window's minimise button (else through "AXMinimized"); does nothing for a
// record already marked minimised.
platform::runtime::Task<WindowOperationResult<>> minimize(CapturedWindow& window);
// Un-minimises, activates the application and focuses the window; does nothing for a record
// marked not minimised.
platform::runtime::Task<WindowOperationResult<>> restore(CapturedWindow& window);
// Restores a record marked minimised, minimises any other; answers the new state.
platform::runtime::Task<WindowOperationResult<bool>> toggleMinimized(CapturedWindow& window);

// Hides the owning application; does nothing for a record whose owner is marked hidden.
platform::runtime::Task<WindowOperationResult<>> hideApp(CapturedWindow& window);
// Shows the owning application, activates it and focuses the window; does nothing for a record
// whose owner is marked shown.
platform::runtime::Task<WindowOperationResult<>> unhideApp(CapturedWindow& window);
// Shows an owner marked hidden (as unhideApp), hides any other; answers the new state.
platform::runtime::Task<WindowOperationResult<bool>> toggleAppHidden(CapturedWindow& window);

// Presses the zoom button; a window without one goes into full screen, or out of it.
platform::runtime::Task<WindowOperationResult<>> toggleZoom(CapturedWindow window);
platform::runtime::Task<WindowOperationResult<>> enterFullScreen(CapturedWindow window);
platform::runtime::Task<WindowOperationResult<>> exitFullScreen(CapturedWindow window);

// Sets the window's position (global accessibility coordinates, in points) or size. Raises
// invalidValue, before any other step, when the value cannot be wrapped.
platform::runtime::Task<WindowOperationResult<>> move(CapturedWindow window,
                                                      platform::cg::CGPoint position);
platform::runtime::Task<WindowOperationResult<>> resize(CapturedWindow window,
                                                        platform::cg::CGSize size);
// Moves, then resizes; the first failure ends it.
platform::runtime::Task<WindowOperationResult<>> setFrame(CapturedWindow window,
                                                          platform::cg::CGRect frame);

enum class QuitMode { terminate, forceTerminate };

// Asks the owning application to quit (or ends it), on the caller's thread; nothing happens
// when it no longer runs.
void quitApplication(const CapturedWindow& window, QuitMode mode);

}  // namespace vexilo
