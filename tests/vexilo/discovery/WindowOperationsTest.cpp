/*
 * Drives vexilo's window operations (focus, close, minimise and restore, hide and show, zoom and
 * full screen, geometry, quit) against the simulated World. Each test captures a window record
 * with recordOf, the way discovery would, and clears the journal. It then runs the operation's
 * task to completion on the fixture runtime and compares the result, the ordered list of platform
 * calls, the World's state and the record's flags. Failure cases inject accessibility or
 * window-server errors into the World before the run. Some tests hold and release runtime queues
 * to show where the work of an operation waits and runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/String.h"
#include "platform/runtime/Spawn.h"
#include "sim/workspace/ProcessManager.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/JournalLines.h"
#include "vexilo/discovery/WindowOperations.h"

namespace {

namespace ax = platform::ax;
namespace rt = platform::runtime;
using platform::cg::CGWindowID;
using vexilo::AccessibilityError;
using vexilo::CapturedWindow;
using vexilo::WindowManipulationError;
using vexilo::WindowOperationError;

// Decides whether the record carries the window's close button element or null, so that close must
// read the button from the window itself.
enum class StoredButton { yes, no };

class WindowOperationsTest : public testsupport::DesktopFixture {
  protected:
    // The record that discovery would have built for the window as it stands now.
    CapturedWindow recordOf(CGWindowID id, StoredButton stored = StoredButton::yes) const {
        // Reads the World when called, so taking the record after a hide or minimise sets those
        // flags. The window must still exist here, which is why tests capture the record before
        // quitting an application.
        const sim::WindowState w = *world.window(id);
        return CapturedWindow({
            .id = id,
            .ownerPID = w.pid,
            .bounds = w.frame,
            .isMinimized = w.minimized,
            .isFullscreen = w.fullScreen,
            .isOwnerHidden = world.process(w.pid)->hidden,
            .isVisible = true,
            .axElement = world.windowElement(id),
            .appAxElement = ax::AXUIElementCreateApplication(w.pid),
            .closeButton = stored == StoredButton::yes ? world.closeButtonElement(id) : nullptr,
        });
    }

    // Blocks until the task completes on the fixture runtime and returns its result.
    template <class T>
    T run(rt::Task<T> task) {
        return runtime.runBlocking(std::move(task));
    }

    // The World's journal as text lines, in call order.
    std::vector<std::string> calls() const { return testsupport::journalLines(world); }

    // Formats the process serial number for pid as the high and low halves joined by a colon, the
    // form the journal prints.
    std::string psnOf(pid_t pid) const {
        const auto psn = sim::ProcessManager::serialNumberFor(pid);
        return "psn=" + std::to_string(psn.highLongOfPSN) + ":" + std::to_string(psn.lowLongOfPSN);
    }

    // What focus does once the application has been found and shown and the window restored.
    std::vector<std::string> bringForward(CGWindowID id) const {
        // Holds the fixed order of the final steps of a focus: process lookup, the front-process
        // call naming the window, two event posts, raise, make main, activate. Tests append it
        // after the steps that first unhide or restore.
        const std::string psn = psnOf(mail);
        return {
            "processmanager GetProcessForPID",
            "skylight _SLPSSetFrontProcessWithOptions " + psn + ", window=" + std::to_string(id) +
                ", mode=512",
            "skylight SLPSPostEventRecordTo " + psn,
            "skylight SLPSPostEventRecordTo " + psn,
            "ax AXUIElementPerformAction window AXRaise",
            "ax AXUIElementSetAttributeValue window AXMain",
            "appkit activate options=0",
        };
    }

    // Takes the first list by value so it can append to it and return it without touching the
    // caller's copy.
    static std::vector<std::string> concat(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    // A fixed id, so that the byte test knows which window number to find in the posted records.
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox", .id = 0x12345678});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

// An empty expected value: the result of an operation that succeeded.
const vexilo::WindowOperationResult<> kSuccess{};

// Both AccessibilityError and WindowManipulationError values are passed here, so either converts
// to WindowOperationError.
vexilo::WindowOperationResult<> failed(WindowOperationError error) {
    return std::unexpected(error);
}

// Focus

TEST_F(WindowOperationsTest, FocusShowsTheApplicationRestoresTheWindowAndBringsItForward) {
    // Hiding and minimising before capture makes the record start with both flags true.
    world.hide(mail);
    world.minimize(inbox);
    CapturedWindow window = recordOf(inbox);
    ASSERT_TRUE(window.isOwnerHidden());
    ASSERT_TRUE(window.isMinimized());

    EXPECT_EQ(run(vexilo::focus(window)), kSuccess);

    // Showing comes first, then the minimised state is read and cleared, then the window is
    // brought forward. The record's flags are updated as well as the World.
    const std::vector<std::string> expected =
        concat({"appkit unhide", "ax AXUIElementCopyAttributeValue window AXMinimized",
                "ax AXUIElementSetAttributeValue window AXMinimized"},
               bringForward(inbox));
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(window.isOwnerHidden());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(world.process(mail)->hidden);
    EXPECT_FALSE(world.window(inbox)->minimized);
    EXPECT_TRUE(world.window(inbox)->main);
    EXPECT_EQ(world.windowServer().windowOrder().front(), inbox);
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(WindowOperationsTest, FocusPostsTheKeyWindowRecordTwiceWithItsSequenceByte) {
    CapturedWindow window = recordOf(inbox);
    ASSERT_EQ(run(vexilo::focus(window)), kSuccess);

    // Keeps only the data of the event posts, in the order they were sent.
    std::vector<std::vector<std::uint8_t>> posted;
    for (const auto& e : world.journal()) {
        if (e.call == "SLPSPostEventRecordTo") posted.push_back(e.data);
    }
    ASSERT_EQ(posted.size(), 2u);
    // Both posts are compared byte for byte over all 248 bytes. They differ only at byte 8, which
    // holds 1 for the first post and 2 for the second.
    for (std::uint8_t sequence : {1, 2}) {
        SCOPED_TRACE("post " + std::to_string(sequence));
        std::vector<std::uint8_t> expected(248, 0);
        expected[4] = 0xF8;
        expected[8] = sequence;
        for (int i = 32; i < 48; ++i) expected[i] = 0xFF;
        expected[58] = 0x10;
        // The window number 0x12345678, little-endian.
        expected[60] = 0x78;
        expected[61] = 0x56;
        expected[62] = 0x34;
        expected[63] = 0x12;
        EXPECT_EQ(posted[sequence - 1], expected);
    }
}

TEST_F(WindowOperationsTest, FocusWithoutThePrivateFrameworkStillRaisesMakesMainAndActivates) {
    // Makes the private framework unavailable, so the front-process call and the event posts are
    // left out of the journal.
    world.skyLight().setAvailable(false);
    CapturedWindow window = recordOf(inbox);

    EXPECT_EQ(run(vexilo::focus(window)), kSuccess);

    // The process lookup still runs, and raise, make main and activate keep their order.
    const std::vector<std::string> expected = {
        "ax AXUIElementCopyAttributeValue window AXMinimized",
        "processmanager GetProcessForPID",
        "ax AXUIElementPerformAction window AXRaise",
        "ax AXUIElementSetAttributeValue window AXMain",
        "appkit activate options=0",
    };
    EXPECT_EQ(calls(), expected);
    // Each use of the framework tries to open it again.
    int opens = 0;
    for (const auto& e : world.journal()) opens += e.call == "dlopen";
    // Three opens, the number of framework lines in bringForward.
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(WindowOperationsTest, FocusStopsAtTheFirstStepThatCannotComplete) {
    struct Case {
        const char* name;
        std::string_view failing;  // the action or attribute that fails
        ax::AXError error;
        vexilo::WindowOperationResult<> result;
        std::string lastCall;
    };
    // A raise or make-main that cannot complete stops focus with operationFailed, and that call is
    // the last one journaled. A raise that fails with another error is ignored, and focus goes on
    // to activate.
    const std::vector<Case> cases = {
        {"raise cannot complete", ax::kAXRaiseAction, ax::kAXErrorCannotComplete,
         failed(AccessibilityError::operationFailed), "ax AXUIElementPerformAction window AXRaise"},
        {"main cannot complete", ax::kAXMainAttribute, ax::kAXErrorCannotComplete,
         failed(AccessibilityError::operationFailed),
         "ax AXUIElementSetAttributeValue window AXMain"},
        {"another raise failure is ignored", ax::kAXRaiseAction, ax::kAXErrorFailure, kSuccess,
         "appkit activate options=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so one case's injected failure does not reach the next.
        // Hiding the application again makes each run start by unhiding it.
        const CGWindowID id = world.openWindow(mail, {.title = c.name});
        world.hide(mail);
        world.accessibility().failAttribute(world.windowElement(id), c.failing, c.error);
        world.clearJournal();
        CapturedWindow window = recordOf(id);

        EXPECT_EQ(run(vexilo::focus(window)), c.result);

        const auto journal = calls();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), c.lastCall);
        // The steps before the failure stay done; the record changes only on success.
        EXPECT_FALSE(world.process(mail)->hidden);
        EXPECT_EQ(world.frontmost(), mail);
        // A failed focus leaves the record marked hidden even though the application was shown.
        EXPECT_EQ(window.isOwnerHidden(), !c.result.has_value());
    }
}

TEST_F(WindowOperationsTest, FocusOfAMinimisedWindowStopsOnlyWhenRestoringCannotComplete) {
    struct Case {
        const char* name;
        ax::AXError setError;   // answer of setting "AXMinimized"; success: not overridden
        ax::AXError readError;  // answer of reading it; success: not overridden
        vexilo::WindowOperationResult<> result;
    };
    // A restore write that cannot complete stops focus; another write error is ignored. A failed
    // read counts as not minimised, so nothing is restored and focus still succeeds.
    const std::vector<Case> cases = {
        {"restoring cannot complete", ax::kAXErrorCannotComplete, ax::kAXErrorSuccess,
         failed(AccessibilityError::operationFailed)},
        {"another restore failure is ignored", ax::kAXErrorFailure, ax::kAXErrorSuccess, kSuccess},
        {"a failed read is ignored and nothing is restored", ax::kAXErrorSuccess,
         ax::kAXErrorCannotComplete, kSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(mail, {.title = c.name, .minimized = true});
        CapturedWindow window = recordOf(id);
        // Read and write failures are injected separately, so each case fails only the step it
        // names.
        if (c.readError != ax::kAXErrorSuccess) {
            world.accessibility().failAttribute(world.windowElement(id), ax::kAXMinimizedAttribute,
                                                c.readError);
        }
        if (c.setError != ax::kAXErrorSuccess) {
            world.accessibility().failAttributeWrite(world.windowElement(id),
                                                     ax::kAXMinimizedAttribute, c.setError);
        }
        world.clearJournal();

        EXPECT_EQ(run(vexilo::focus(window)), c.result);
        const auto journal = calls();
        const bool raised =
            std::ranges::find(journal, "ax AXUIElementPerformAction window AXRaise") !=
            journal.end();
        // Whether the raise was reached tells whether focus went past the restore step.
        EXPECT_EQ(raised, c.result.has_value());
    }
}

TEST_F(WindowOperationsTest, FocusWithoutARunningApplicationTouchesNothing) {
    CapturedWindow window = recordOf(inbox);
    // The record is taken while Mail runs, then Mail quits, so focus has a record but no
    // application.
    world.quit(mail);
    world.clearJournal();

    // Focus fails before any call, even the unhide.
    EXPECT_EQ(run(vexilo::focus(window)), failed(WindowManipulationError::applicationNotFound));
    EXPECT_TRUE(calls().empty());
}

TEST_F(WindowOperationsTest, FocusRunsItsStepsOnTheManipulationQueue) {
    world.hide(mail);
    CapturedWindow window = recordOf(inbox);
    // Holding the queue keeps every job on it waiting until release.
    runtime.hold(vexilo::manipulationQueue());
    auto handle = rt::spawn(vexilo::focus(window));
    runtime.runUntilIdle();
    // Showing the application waits for the queue like the accessibility steps.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(world.process(mail)->hidden);

    // After release the pending steps run, and the task finishes with success.
    runtime.release(vexilo::manipulationQueue());
    runtime.runUntilIdle();
    ASSERT_TRUE(handle.isFinished());
    EXPECT_EQ(*handle.result(), kSuccess);
    EXPECT_FALSE(world.process(mail)->hidden);
}

// Close

TEST_F(WindowOperationsTest, ClosePressesTheStoredButtonElseTheOneTheWindowReports) {
    struct Case {
        const char* name;
        StoredButton stored;
        bool windowHasButton;
        bool pressCannotComplete;
        vexilo::WindowOperationResult<> result;
        std::vector<std::string> calls;
    };
    // A stored button is pressed without any read. Without one, the button is read from the window
    // and then pressed. If the window reports none, close fails with closeButtonNotFound after
    // that single read. A press that cannot complete gives operationFailed.
    const std::vector<Case> cases = {
        {"stored button",
         StoredButton::yes,
         true,
         false,
         kSuccess,
         {"ax AXUIElementPerformAction AXCloseButton AXPress"}},
        {"button read from the window",
         StoredButton::no,
         true,
         false,
         kSuccess,
         {"ax AXUIElementCopyAttributeValue window AXCloseButton",
          "ax AXUIElementPerformAction AXCloseButton AXPress"}},
        {"no button anywhere",
         StoredButton::no,
         false,
         false,
         failed(WindowManipulationError::closeButtonNotFound),
         {"ax AXUIElementCopyAttributeValue window AXCloseButton"}},
        {"press cannot complete",
         StoredButton::yes,
         true,
         true,
         failed(AccessibilityError::operationFailed),
         {"ax AXUIElementPerformAction AXCloseButton AXPress"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own window, with or without a close button, so the window's presence
        // afterwards shows whether the press took effect.
        const CGWindowID id =
            world.openWindow(mail, {.title = c.name, .closeButton = c.windowHasButton});
        if (c.pressCannotComplete) {
            world.accessibility().failAttribute(world.closeButtonElement(id), ax::kAXPressAction,
                                                ax::kAXErrorCannotComplete);
        }
        world.clearJournal();

        EXPECT_EQ(run(vexilo::close(recordOf(id, c.stored))), c.result);
        EXPECT_EQ(calls(), c.calls);
        // The window is gone exactly when close succeeded.
        EXPECT_EQ(world.window(id).has_value(), !c.result.has_value());
    }
}

TEST_F(WindowOperationsTest, CloseDoesNotWaitForTheCallersQueue) {
    // Without a stored button, close must read one, so the journal shows whether its queue work
    // has run.
    const CapturedWindow window = recordOf(inbox, StoredButton::no);
    bool started = false;
    // Captures the record by value and started by reference, so the flag can be read from the test
    // body.
    auto handle = rt::spawnFn(rt::mainQueue(), [&started, window]() -> rt::Task<bool> {
        started = true;
        auto closed = co_await vexilo::close(window);
        co_return closed.has_value();
    });
    world.clearJournal();
    // Runs the main queue until the job has started and returns false if it never does.
    ASSERT_TRUE(runtime.runUntil([&] { return started; }));
    // The caller's job only handed the work on; the button read and the press run elsewhere,
    // also while the caller's queue is stuck.
    EXPECT_TRUE(calls().empty());
    // With the main queue held the window still closes, yet the job does not finish: the code
    // after the co_await waits for the main queue.
    runtime.hold(rt::mainQueue());
    runtime.runUntilIdle();
    EXPECT_FALSE(world.window(inbox).has_value());
    EXPECT_FALSE(handle.isFinished());

    // Releasing the queue lets the job finish and report success.
    runtime.release(rt::mainQueue());
    runtime.runUntilIdle();
    EXPECT_EQ(handle.result(), true);
}

// Minimise, restore, hide and show

TEST_F(WindowOperationsTest, TheRecordsMarkDecidesWhetherMinimizeAndRestoreAct) {
    // The real window is in the other state each time, so only the record can stop the call.
    struct Case {
        const char* name;
        bool realMinimized;
        std::function<rt::Task<vexilo::WindowOperationResult<>>(CapturedWindow&)> operation;
        bool markMinimized;
    };
    const std::vector<Case> cases = {
        {"minimize a record marked minimised", false, vexilo::minimize, true},
        {"restore a record marked not minimised", true, vexilo::restore, false},
    };
    // The record's minimised mark disagrees with the real window, and the operation trusts the
    // mark. It succeeds without a single call and leaves both the window and the record as they
    // were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(mail, {.minimized = c.realMinimized});
        CapturedWindow window = recordOf(id);
        window.setIsMinimized(c.markMinimized);
        world.clearJournal();

        EXPECT_EQ(run(c.operation(window)), kSuccess);
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(world.window(id)->minimized, c.realMinimized);
        EXPECT_EQ(window.isMinimized(), c.markMinimized);
    }
}

TEST_F(WindowOperationsTest, MinimizePressesTheMinimiseButtonElseSetsTheAttribute) {
    struct Case {
        const char* name;
        bool button;
        std::vector<std::string> calls;
    };
    // Minimize always reads the minimise button first. It presses the button when one exists, else
    // sets AXMinimized; either way the window and the record end minimised.
    const std::vector<Case> cases = {
        {"with a button",
         true,
         {"ax AXUIElementCopyAttributeValue window AXMinimizeButton",
          "ax AXUIElementPerformAction AXMinimizeButton AXPress"}},
        {"without a button",
         false,
         {"ax AXUIElementCopyAttributeValue window AXMinimizeButton",
          "ax AXUIElementSetAttributeValue window AXMinimized"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(mail, {.minimizeButton = c.button});
        CapturedWindow window = recordOf(id);
        world.clearJournal();

        EXPECT_EQ(run(vexilo::minimize(window)), kSuccess);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_TRUE(world.window(id)->minimized);
        EXPECT_TRUE(window.isMinimized());
    }
}

TEST_F(WindowOperationsTest, ToggleMinimizedMinimisesThenRestoresByTheAttributeAndFocuses) {
    CapturedWindow window = recordOf(inbox);
    // Returns true when the toggle minimised the window.
    EXPECT_EQ(run(vexilo::toggleMinimized(window)), true);
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(world.window(inbox)->minimized);

    // The World and the record are both marked hidden, so restoring starts by unhiding.
    world.hide(mail);
    window.setIsOwnerHidden(true);
    world.clearJournal();
    // Returns false when the toggle restored the window.
    EXPECT_EQ(run(vexilo::toggleMinimized(window)), false);

    // Restoring never presses the minimise button: it sets the attribute, activates, focuses.
    const std::vector<std::string> expected =
        concat({"appkit unhide", "ax AXUIElementSetAttributeValue window AXMinimized",
                "appkit activate options=0", "ax AXUIElementCopyAttributeValue window AXMinimized"},
               bringForward(inbox));
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(window.isOwnerHidden());
    EXPECT_FALSE(world.window(inbox)->minimized);
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(WindowOperationsTest, ToggleAppHiddenHidesThenShowsActivatesAndFocuses) {
    CapturedWindow window = recordOf(inbox);
    // Returns true when the toggle hid the application; the record follows.
    EXPECT_EQ(run(vexilo::toggleAppHidden(window)), true);
    EXPECT_TRUE(window.isOwnerHidden());
    EXPECT_TRUE(world.process(mail)->hidden);

    world.clearJournal();
    // Showing writes AXHidden on the application element, unlike focus, which unhides through
    // appkit. It then activates and runs the focus steps.
    EXPECT_EQ(run(vexilo::toggleAppHidden(window)), false);
    const std::vector<std::string> expected =
        concat({"ax AXUIElementSetAttributeValue application AXHidden", "appkit activate options=0",
                "ax AXUIElementCopyAttributeValue window AXMinimized"},
               bringForward(inbox));
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(window.isOwnerHidden());
    EXPECT_FALSE(world.process(mail)->hidden);
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(WindowOperationsTest, ShowingWithoutARunningApplicationDoesItsStepThenFailsToFocus) {
    struct Case {
        const char* name;
        std::function<rt::Task<vexilo::WindowOperationResult<>>(CapturedWindow&)> operation;
        std::string step;
    };
    const std::vector<Case> cases = {
        {"restore", vexilo::restore, "ax AXUIElementSetAttributeValue gone AXMinimized"},
        {"unhideApp", vexilo::unhideApp, "ax AXUIElementSetAttributeValue gone AXHidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate application per case, so quitting it leaves Mail running for the rest of the
        // test.
        const pid_t gone = world.launchApp({.name = c.name});
        const CGWindowID id = world.openWindow(gone, {.minimized = true});
        // The record is captured before the quit and marked hidden, so the operation's one step
        // runs on an application that is gone.
        CapturedWindow window = recordOf(id);
        window.setIsOwnerHidden(true);
        world.quit(gone);
        world.clearJournal();

        // The single write is made, then the focus that follows finds no application. The record
        // keeps its minimised and hidden flags.
        EXPECT_EQ(run(c.operation(window)), failed(WindowManipulationError::applicationNotFound));
        EXPECT_EQ(calls(), std::vector<std::string>{c.step});
        EXPECT_TRUE(window.isMinimized());
        EXPECT_TRUE(window.isOwnerHidden());
    }
}

// Zoom and full screen

TEST_F(WindowOperationsTest, ZoomAndFullScreenPressTheButtonOrSetTheAttribute) {
    enum class Op { toggleZoom, enter, exit };
    enum class FullScreen { no, yes, unreadable };
    struct Case {
        const char* name;
        Op op;
        bool button;
        FullScreen state;
        bool presses;  // else sets "AXFullScreen"
        bool fullScreenAfter;
    };
    // Trace of the rules: toggle zoom presses the button when one exists. Without one it sets
    // AXFullScreen to the opposite of the state read, and an unreadable state counts as not full
    // screen, so it enters. Enter presses only when a button exists and the state reads not full
    // screen, else it sets. Exit presses only when a button exists and the state reads full
    // screen, else it sets.
    const std::vector<Case> cases = {
        {"toggle zoom presses the button", Op::toggleZoom, true, FullScreen::no, true, true},
        {"toggle zoom without a button enters", Op::toggleZoom, false, FullScreen::no, false, true},
        {"toggle zoom without a button leaves", Op::toggleZoom, false, FullScreen::yes, false,
         false},
        {"toggle zoom on an unreadable state enters", Op::toggleZoom, false, FullScreen::unreadable,
         false, true},
        {"enter without a button sets", Op::enter, false, FullScreen::no, false, true},
        {"enter when already in full screen sets", Op::enter, true, FullScreen::yes, false, true},
        {"enter presses the button", Op::enter, true, FullScreen::no, true, true},
        {"enter on an unreadable state presses", Op::enter, true, FullScreen::unreadable, true,
         true},
        {"exit presses the button in full screen", Op::exit, true, FullScreen::yes, true, false},
        {"exit when not in full screen sets", Op::exit, true, FullScreen::no, false, false},
        {"exit without a button sets", Op::exit, false, FullScreen::yes, false, false},
        {"exit on an unreadable state sets", Op::exit, true, FullScreen::unreadable, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(
            mail, {.fullScreen = c.state == FullScreen::yes, .zoomButton = c.button});
        // The string answer makes reads see no value, while writes still change the window, as the
        // existing note says.
        if (c.state == FullScreen::unreadable) {
            // A value of another type reads as absent; writes still reach the window.
            world.accessibility().overrideAttribute(world.windowElement(id),
                                                    ax::kAXFullScreenAttribute,
                                                    platform::cf::makeString("maybe"));
        }
        const CapturedWindow window = recordOf(id);
        world.clearJournal();

        // Default-constructed, then assigned by whichever operation the case names.
        vexilo::WindowOperationResult<> result;
        switch (c.op) {
            case Op::toggleZoom:
                result = run(vexilo::toggleZoom(window));
                break;
            case Op::enter:
                result = run(vexilo::enterFullScreen(window));
                break;
            case Op::exit:
                result = run(vexilo::exitFullScreen(window));
                break;
        }
        EXPECT_EQ(result, kSuccess);
        const auto journal = calls();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), c.presses
                                      ? "ax AXUIElementPerformAction AXZoomButton AXPress"
                                      : "ax AXUIElementSetAttributeValue window AXFullScreen");
        EXPECT_EQ(world.window(id)->fullScreen, c.fullScreenAfter);
        // No operation of this family changes the record.
        EXPECT_EQ(window.isFullscreen(), c.state == FullScreen::yes);
    }
}

// Geometry

TEST_F(WindowOperationsTest, SetFrameMovesThenResizes) {
    const auto frame = platform::cg::CGRectMake(40, 50, 640, 480);
    // The position is written before the size, and the window ends with exactly the new frame.
    EXPECT_EQ(run(vexilo::setFrame(recordOf(inbox), frame)), kSuccess);
    EXPECT_EQ(world.window(inbox)->frame, frame);
    const std::vector<std::string> expected = {"ax AXUIElementSetAttributeValue window AXPosition",
                                               "ax AXUIElementSetAttributeValue window AXSize"};
    EXPECT_EQ(calls(), expected);
}

TEST_F(WindowOperationsTest, SetFrameWhoseMoveFailsDoesNotResize) {
    struct Case {
        const char* name;
        std::function<void(sim::World&, CGWindowID)> fault;
        WindowOperationError error;
        std::vector<std::string> calls;
    };
    // If the point cannot be wrapped, setFrame fails with invalidValue before any call. If the
    // move cannot complete, it fails with operationFailed after that one write and never writes
    // the size. The frame stays as it was in both cases.
    const std::vector<Case> cases = {
        {"the point cannot be wrapped",
         [](sim::World& w, CGWindowID) {
             w.accessibility().setAXValueCreationFails(ax::kAXValueCGPointType, true);
         },
         WindowManipulationError::invalidValue,
         {}},
        {"the move cannot complete",
         [](sim::World& w, CGWindowID id) {
             w.accessibility().failAttribute(w.windowElement(id), ax::kAXPositionAttribute,
                                             ax::kAXErrorCannotComplete);
         },
         AccessibilityError::operationFailed,
         {"ax AXUIElementSetAttributeValue window AXPosition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(mail, {.title = c.name});
        const auto before = world.window(id)->frame;
        c.fault(world, id);
        world.clearJournal();

        const auto frame = platform::cg::CGRectMake(40, 50, 640, 480);
        EXPECT_EQ(run(vexilo::setFrame(recordOf(id), frame)), failed(c.error));
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(world.window(id)->frame, before);
        // Turns point wrapping back on, so the next case starts with working values.
        world.accessibility().setAXValueCreationFails(ax::kAXValueCGPointType, false);
    }
}

TEST_F(WindowOperationsTest, ResizeWithASizeThatCannotBeWrappedDoesNoQueueWork) {
    // With size values unable to be wrapped, resize fails with invalidValue before any call is
    // made.
    world.accessibility().setAXValueCreationFails(ax::kAXValueCGSizeType, true);
    EXPECT_EQ(run(vexilo::resize(recordOf(inbox), {300, 200})),
              failed(WindowManipulationError::invalidValue));
    EXPECT_TRUE(calls().empty());
}

// Quit

TEST_F(WindowOperationsTest, QuitApplicationAsksOrForcesOnlyARunningApplication) {
    struct Case {
        const char* name;
        vexilo::QuitMode mode;
        bool running;
        std::vector<std::string> calls;
    };
    // A running application is asked to terminate or is forced, by mode. One that has already quit
    // receives no call.
    const std::vector<Case> cases = {
        {"terminate", vexilo::QuitMode::terminate, true, {"appkit terminate"}},
        {"force", vexilo::QuitMode::forceTerminate, true, {"appkit forceTerminate"}},
        {"already quit", vexilo::QuitMode::terminate, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = world.launchApp({.name = c.name});
        // The record is captured while the application runs, so it carries the pid that the quit
        // looks up.
        const CapturedWindow window = recordOf(world.openWindow(pid, {}));
        if (!c.running) world.quit(pid);
        world.clearJournal();

        // Not a task: the call is made directly, and the journal is checked right after it
        // returns.
        vexilo::quitApplication(window, c.mode);
        EXPECT_EQ(calls(), c.calls);
        // In every case the process is gone afterwards, whether the quit ended it or it had
        // already quit.
        EXPECT_FALSE(world.process(pid).has_value());
    }
}

// A plain test without the fixture: it checks the description text of each WindowManipulationError
// case.
TEST(WindowManipulationError, DescribesEachCase) {
    using vexilo::localizedDescription;
    EXPECT_EQ(localizedDescription(WindowManipulationError::applicationNotFound),
              "The owning application could not be found");
    EXPECT_EQ(localizedDescription(WindowManipulationError::closeButtonNotFound),
              "The window's close button could not be found");
    EXPECT_EQ(localizedDescription(WindowManipulationError::invalidValue),
              "Could not create AXValue for the given value");
}

}  // namespace
