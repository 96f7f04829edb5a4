/*
 * Carries out each window operation by splitting it into step sequences. Every accessibility write
 * and action is wrapped in a body that offMain runs as one block on the manipulation queue, and
 * fromAX turns each into a WindowOperationResult. Sequences chain these results and stop at the
 * first failure; some run as the single child of a task group through onSharedExecutor. Focus,
 * restore and unhideApp end in focusInto, which copies the answered FocusState into the caller's
 * record. marking then sets the operation's own flag only on success, and toggle picks an
 * operation from the flag as read before anything runs.
 */
#include "vexilo/discovery/WindowOperations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/processmanager/ProcessManager.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/TaskGroup.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/SkyLight.h"

namespace vexilo {

namespace {

namespace rt = platform::runtime;
namespace pax = platform::ax;
namespace appkit = platform::appkit;
namespace pm = platform::processmanager;
using platform::cg::CGWindowID;

using Result = WindowOperationResult<>;

// The owner's state after a successful focus.
struct FocusState {
    // focusOnQueue answers both fields false; apply copies hidden into the record, but only ever
    // clears minimized and never sets it.
    bool hidden = false;
    bool minimized = false;
};

// Asks the front-process call to bring the window forward with its process.
constexpr std::uint32_t kFrontProcessWithWindow = 0x200;

using EventRecord = std::array<std::uint8_t, skylight::kEventRecordLength>;

// The key-window event record for `window`, its sequence byte (8) still 0.
EventRecord keyWindowEventRecord(CGWindowID window) {
    // Zero-initialised, so every byte not written below stays 0.
    EventRecord record{};
    record[4] = static_cast<std::uint8_t>(skylight::kEventRecordLength);
    std::fill_n(record.begin() + 32, 16, std::uint8_t{0xFF});
    record[58] = 0x10;
    // Writes the id low byte first into bytes 60 to 63: id 0x01020304 gives 04, 03, 02, 01.
    for (int i = 0; i < 4; ++i) record[60 + i] = static_cast<std::uint8_t>(window >> (8 * i));
    return record;
}

void postEventRecord(const pm::ProcessSerialNumber& psn, const EventRecord& record) {
    // When the table has no posting entry the record is dropped without a trace, so posting never
    // fails an operation.
    loadSkyLight();
    if (auto post = skyLightTable().postEventRecordTo) post(&psn, record.data());
}

// A successful result becomes an empty success; an error is wrapped unchanged into
// WindowOperationError.
Result fromAX(const AXResult& result) {
    if (result) return {};
    return std::unexpected(WindowOperationError(result.error()));
}

template <class T>
std::unexpected<WindowOperationError> failure(T error) {
    return std::unexpected(WindowOperationError(error));
}

// Reads count as absent when they fail; only writes and actions report cannot-complete.
template <class T>
std::optional<T> absentOnFailure(AXRead<T> read) {
    // The read's error is discarded, so a failed read and an absent element lead to the same
    // fallback.
    if (!read) return std::nullopt;
    return std::move(*read);
}

Result press(const AXUIElementRef& element) {
    return fromAX(performAction(element, pax::kAXPressAction));
}

Result set(const AXUIElementRef& element, std::string_view attribute, bool value) {
    return fromAX(setAttribute(element, attribute, value));
}

appkit::NSRunningApplicationRef runningApplication(pid_t pid) {
    return appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
}

void activateApplication(pid_t pid) {
    if (auto app = runningApplication(pid)) app->activateWithOptions(0);
}

// Queue steps.

Result setMinimizedState(const AXUIElementRef& window, bool minimized) {
    // Un-minimising always writes the attribute; minimising presses the button, and writes
    // AXMinimized true only when no button could be read.
    if (!minimized) return set(window, pax::kAXMinimizedAttribute, false);
    if (auto button = absentOnFailure(minimizeButton(window))) return press(*button);
    return set(window, pax::kAXMinimizedAttribute, true);
}

WindowOperationResult<FocusState> focusOnQueue(const appkit::NSRunningApplicationRef& app,
                                               const AXUIElementRef& window, pid_t pid,
                                               CGWindowID id) {
    // The unhide has no result to check, but a failed un-minimise write ends focus before the
    // process is brought forward.
    if (app->isHidden()) app->unhide();
    if (readsTrue(isMinimized(window))) {
        if (auto restored = set(window, pax::kAXMinimizedAttribute, false); !restored) {
            return std::unexpected(restored.error());
        }
    }
    pm::ProcessSerialNumber psn{};
    (void)pm::GetProcessForPID(pid, &psn);  // a process that has just ended keeps the zero number
    loadSkyLight();
    // Without the front-process entry this step is skipped, and focus goes on with the posted
    // records, raise and main.
    if (auto front = skyLightTable().setFrontProcessWithOptions) {
        front(&psn, id, kFrontProcessWithWindow);
    }
    // The same record is posted twice, first with sequence byte 1, then with 2.
    EventRecord record = keyWindowEventRecord(id);
    record[8] = 0x01;
    postEventRecord(psn, record);
    record[8] = 0x02;
    postEventRecord(psn, record);
    // Raise and main are the only later steps whose failure is reported; activation runs only
    // after both succeed.
    if (auto raised = fromAX(performAction(window, pax::kAXRaiseAction)); !raised) {
        return std::unexpected(raised.error());
    }
    if (auto madeMain = set(window, pax::kAXMainAttribute, true); !madeMain) {
        return std::unexpected(madeMain.error());
    }
    app->activateWithOptions(0);
    return FocusState{.hidden = false, .minimized = false};
}

Result toggleZoomOnQueue(const AXUIElementRef& window) {
    if (auto button = absentOnFailure(zoomButton(window))) return press(*button);
    // With no zoom button the full-screen flag is flipped: a window that reads as full screen is
    // set false, any other true.
    return set(window, pax::kAXFullScreenAttribute, !readsTrue(isFullScreen(window)));
}

Result enterFullScreenOnQueue(const AXUIElementRef& window) {
    auto button = absentOnFailure(zoomButton(window));
    // The button is pressed only for a window that is not yet full screen; with no button, or when
    // already full screen, the attribute is written true.
    if (!button || readsTrue(isFullScreen(window))) {
        return set(window, pax::kAXFullScreenAttribute, true);
    }
    return press(*button);
}

Result exitFullScreenOnQueue(const AXUIElementRef& window) {
    auto button = absentOnFailure(zoomButton(window));
    // The button is pressed only when the window reads as full screen; otherwise the attribute is
    // written false.
    if (button && readsTrue(isFullScreen(window))) return press(*button);
    return set(window, pax::kAXFullScreenAttribute, false);
}

// Step sequences. Each takes its inputs by value; the public operations run them on the shared
// executor and write the record afterwards.

// Runs `steps` as the one child of a task group, which starts it on the shared executor.
template <class T>
rt::Task<T> onSharedExecutor(rt::Task<T> steps) {
    // steps lives in this coroutine's frame, which stays alive while withTaskGroup is awaited
    // below, so the reference capture outlives its use.
    auto body = [&steps](rt::TaskGroup<T>& group) -> rt::Task<T> {
        group.addChild(std::move(steps));
        // The one child always answers: a child dropped unfinished discards this task too.
        auto value = co_await group.next();
        co_return std::move(*value);
    };
    auto value = co_await rt::withTaskGroup<T>(std::move(body));
    co_return value;
}

rt::Task<WindowOperationResult<FocusState>> focusSteps(pid_t pid, AXUIElementRef window,
                                                       CGWindowID id) {
    // The owner lookup runs before any queue block, so a missing owner raises applicationNotFound
    // without an accessibility call.
    auto app = runningApplication(pid);
    if (!app) co_return failure(WindowManipulationError::applicationNotFound);
    auto body = [app, window, pid, id] { return focusOnQueue(app, window, pid, id); };
    auto state = co_await offMain(std::move(body));
    co_return state;
}

rt::Task<WindowOperationResult<FocusState>> restoreSteps(pid_t pid, AXUIElementRef window,
                                                         CGWindowID id) {
    // A missing owner is not an error yet: the unhide is skipped, and focusSteps below raises
    // applicationNotFound.
    if (auto app = runningApplication(pid); app && app->isHidden()) app->unhide();
    // A failure of this un-minimise write ends the sequence before activation and focus.
    auto body = [window] { return setMinimizedState(window, false); };
    auto restored = co_await offMain(std::move(body));
    if (!restored) co_return std::unexpected(restored.error());
    activateApplication(pid);
    auto state = co_await focusSteps(pid, window, id);
    co_return state;
}

rt::Task<WindowOperationResult<FocusState>> showSteps(pid_t pid, AXUIElementRef application,
                                                      AXUIElementRef window, CGWindowID id) {
    // Shows the application by writing AXHidden false on its accessibility element; activation and
    // focus then follow as in restore.
    auto body = [application] { return set(application, pax::kAXHiddenAttribute, false); };
    auto shown = co_await offMain(std::move(body));
    if (!shown) co_return std::unexpected(shown.error());
    activateApplication(pid);
    auto state = co_await focusSteps(pid, window, id);
    co_return state;
}

rt::Task<Result> closeSteps(AXUIElementRef stored, AXUIElementRef window) {
    // The record's stored button wins; otherwise the window is asked outside the queue, and a
    // failed read counts as no button.
    AXUIElementRef button =
        stored ? stored : absentOnFailure(closeButton(window)).value_or(nullptr);
    if (!button) co_return failure(WindowManipulationError::closeButtonNotFound);
    auto body = [button] { return press(button); };
    auto pressed = co_await offMain(std::move(body));
    co_return pressed;
}

template <class Value>
rt::Task<Result> geometrySteps(AXUIElementRef window, std::string_view attribute,
                               pax::AXValueType kind, Value value) {
    // The value is wrapped before any queue step; a null wrap raises invalidValue, and the window
    // is left untouched.
    platform::cf::TypeRef wrapped = pax::AXValueCreate(kind, &value);
    if (!wrapped) co_return failure(WindowManipulationError::invalidValue);
    // attribute is a string_view captured into the queued block, so the text it names must outlive
    // the block.
    auto body = [window, attribute, wrapped] {
        return fromAX(setAttribute(window, attribute, wrapped));
    };
    auto written = co_await offMain(std::move(body));
    co_return written;
}

// A step that only runs on the queue, with the window element.
template <class Step>
rt::Task<Result> onQueue(AXUIElementRef element, Step step) {
    auto body = [element, step] { return step(element); };
    auto done = co_await offMain(std::move(body));
    co_return done;
}

void apply(CapturedWindow& window, const FocusState& state) {
    window.setIsOwnerHidden(state.hidden);
    if (!state.minimized) window.setIsMinimized(false);
}

// Runs `steps` (a focus that may come after other steps) and applies its answer to the record.
rt::Task<Result> focusInto(CapturedWindow& window,
                           rt::Task<WindowOperationResult<FocusState>> steps) {
    // The record is touched only after the await and only on success, so the caller's record must
    // still be alive then.
    auto state = co_await onSharedExecutor(std::move(steps));
    if (!state) co_return std::unexpected(state.error());
    apply(window, *state);
    co_return Result{};
}

// Awaits `steps` and, when they succeeded, stores `value` in the record's flag.
rt::Task<Result> marking(CapturedWindow& window, void (CapturedWindow::*flag)(bool), bool value,
                         rt::Task<Result> steps) {
    auto done = co_await std::move(steps);
    // A failure leaves the record unchanged and is passed on as it came.
    if (done) (window.*flag)(value);
    co_return done;
}

using Operation = rt::Task<Result> (*)(CapturedWindow&);

// Runs `clear` when the flag is set, else `mark`, and answers the flag's new value.
rt::Task<WindowOperationResult<bool>> toggle(CapturedWindow& window, bool isSet, Operation clear,
                                             Operation mark) {
    // isSet is read by the caller before any step; the answer is its negation, so a record whose
    // flag was false answers true once mark succeeds.
    Result done;
    if (isSet) {
        done = co_await clear(window);
    } else {
        done = co_await mark(window);
    }
    if (!done) co_return std::unexpected(done.error());
    co_return !isSet;
}

}  // namespace

const rt::SerialQueue& manipulationQueue() {
    static constinit const rt::ContextSlot<rt::SerialQueue> slot{[] {
        return std::make_shared<rt::SerialQueue>("com.vexilo.axManipulation",
                                                 rt::QoS::userInitiated);
    }};
    return slot.get();
}

rt::Task<Result> focus(CapturedWindow& window) {
    // The pid, element and id are copied into the steps; only focusInto touches the record itself.
    auto steps = focusSteps(window.ownerPID(), window.axElement(), window.id());
    auto focused = co_await focusInto(window, std::move(steps));
    co_return focused;
}

rt::Task<Result> close(CapturedWindow window) {
    // The record is a copy, and no flag is updated after the press.
    auto steps = closeSteps(window.closeButton(), window.axElement());
    auto closed = co_await onSharedExecutor(std::move(steps));
    co_return closed;
}

rt::Task<Result> minimize(CapturedWindow& window) {
    // Only the record's flag is checked: a record marked minimised answers success with no step at
    // all.
    if (window.isMinimized()) co_return Result{};
    auto step = [](const AXUIElementRef& element) { return setMinimizedState(element, true); };
    auto done = co_await marking(window, &CapturedWindow::setIsMinimized, true,
                                 onQueue(window.axElement(), step));
    co_return done;
}

rt::Task<Result> restore(CapturedWindow& window) {
    if (!window.isMinimized()) co_return Result{};
    auto steps = restoreSteps(window.ownerPID(), window.axElement(), window.id());
    // On success apply clears isMinimized and the owner's hidden flag, and marking then writes
    // false again.
    auto done = co_await marking(window, &CapturedWindow::setIsMinimized, false,
                                 focusInto(window, std::move(steps)));
    co_return done;
}

rt::Task<WindowOperationResult<bool>> toggleMinimized(CapturedWindow& window) {
    // restore and minimize both take the record by reference, so it must stay alive until the
    // toggle completes.
    auto minimized = co_await toggle(window, window.isMinimized(), &restore, &minimize);
    co_return minimized;
}

rt::Task<Result> hideApp(CapturedWindow& window) {
    // Only the record's flag is checked; the hide is one write of AXHidden on the application
    // element.
    if (window.isOwnerHidden()) co_return Result{};
    auto step = [](const AXUIElementRef& application) {
        return set(application, pax::kAXHiddenAttribute, true);
    };
    auto done = co_await marking(window, &CapturedWindow::setIsOwnerHidden, true,
                                 onQueue(window.appAxElement(), step));
    co_return done;
}

rt::Task<Result> unhideApp(CapturedWindow& window) {
    if (!window.isOwnerHidden()) co_return Result{};
    // unhideApp leaves the record unmarked until showSteps and focusInto have both succeeded.
    auto steps =
        showSteps(window.ownerPID(), window.appAxElement(), window.axElement(), window.id());
    auto done = co_await marking(window, &CapturedWindow::setIsOwnerHidden, false,
                                 focusInto(window, std::move(steps)));
    co_return done;
}

rt::Task<WindowOperationResult<bool>> toggleAppHidden(CapturedWindow& window) {
    auto hidden = co_await toggle(window, window.isOwnerHidden(), &unhideApp, &hideApp);
    co_return hidden;
}

rt::Task<Result> toggleZoom(CapturedWindow window) {
    // These three take a copy of the record and change no flag; the function itself becomes the
    // queued step.
    auto done = co_await onQueue(window.axElement(), &toggleZoomOnQueue);
    co_return done;
}

rt::Task<Result> enterFullScreen(CapturedWindow window) {
    auto done = co_await onQueue(window.axElement(), &enterFullScreenOnQueue);
    co_return done;
}

rt::Task<Result> exitFullScreen(CapturedWindow window) {
    auto done = co_await onQueue(window.axElement(), &exitFullScreenOnQueue);
    co_return done;
}

rt::Task<Result> move(CapturedWindow window, platform::cg::CGPoint position) {
    // The position goes through geometrySteps, which wraps it as a CGPoint value before anything
    // is queued.
    auto steps = geometrySteps(window.axElement(), pax::kAXPositionAttribute,
                               pax::kAXValueCGPointType, position);
    auto moved = co_await onSharedExecutor(std::move(steps));
    co_return moved;
}

rt::Task<Result> resize(CapturedWindow window, platform::cg::CGSize size) {
    auto steps =
        geometrySteps(window.axElement(), pax::kAXSizeAttribute, pax::kAXValueCGSizeType, size);
    auto resized = co_await onSharedExecutor(std::move(steps));
    co_return resized;
}

rt::Task<Result> setFrame(CapturedWindow window, platform::cg::CGRect frame) {
    // A failed move is returned without resizing; a failed resize leaves the window already moved.
    auto moved = co_await move(window, frame.origin);
    if (!moved) co_return moved;
    auto resized = co_await resize(window, frame.size);
    co_return resized;
}

void quitApplication(const CapturedWindow& window, QuitMode mode) {
    auto app = runningApplication(window.ownerPID());
    if (!app) return;
    // Neither call's result is checked, and nothing is awaited.
    if (mode == QuitMode::forceTerminate) {
        app->forceTerminate();
    } else {
        app->terminate();
    }
}

}  // namespace vexilo
