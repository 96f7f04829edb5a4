// The stage panel coordinator: hovers become loads and shown panels, in any interleaving of
// loads, hover ends and the shell's cancellation; its callbacks once it is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/StagePanelCoordinator.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Sleep.h"
#include "tests/app/panel/ControllerFixture.h"

namespace {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::GroupWindows;
using vistrel::StagePanelCoordinator;

// A load that answers after `delay` (sooner when cancelled: its answer is dropped then).
rt::Task<std::optional<GroupWindows>> answerAfter(std::optional<GroupWindows> answer,
                                                  rt::Duration delay) {
    // The sleep's result is thrown away: whether the delay ran out or was cut short, the same
    // answer is returned. Dropping a cancelled load's answer is therefore left entirely to the
    // coordinator under test.
    const bool slept = co_await rt::sleep(delay);
    (void)slept;
    co_return answer;
}

// Every load goes through the lambda below. It records the requested ids in `loads` and answers
// from `answers`, using the table entry for the group's first window.
class CoordinatorTest : public testsupport::ControllerFixture {
  protected:
    // An answer of nullopt stands for windows that cannot be resolved. The default delay of 100ms
    // is what the timing tests count against, for example 99ms still showing the old panel and
    // 101ms showing the new one.
    struct Answer {
        std::optional<GroupWindows> windows;
        rt::Duration delay = 100ms;
    };

    CoordinatorTest() {
        // The group starting at note1 resolves to both Notes windows and the inbox group to Mail's
        // single window. The group starting at gone resolves to nothing, which later hides the
        // panel.
        answers[note1] = {GroupWindows{application(notes), windowsOf(notes, {note1, note2})}};
        answers[inbox] = {GroupWindows{application(mail), windowsOf(mail, {inbox})}};
        answers[gone] = {std::nullopt};
        coordinator->start();
    }

    StagePanelCoordinator::Group group(CGWindowID first) const {
        // Only the inbox group is anchored at `mailTile`; every other group uses the fixture's
        // `tile`. A test can therefore tell from the stage anchor which group's answer was shown.
        return {.frame = first == inbox ? mailTile : tile, .windowIDs = {first}};
    }
    // The application the panel shows, or 0.
    pid_t shown() const {
        return controller->currentApp() ? controller->currentApp()->processIdentifier() : 0;
    }

    CGWindowID note1 = open(notes, cg::CGRectMake(100, 120, 400, 300));
    CGWindowID note2 = open(notes, cg::CGRectMake(200, 140, 400, 300));
    CGWindowID inbox = open(mail, cg::CGRectMake(300, 160, 500, 400));
    // This window is never opened; its only role is to be looked up and to answer nullopt.
    CGWindowID gone = 4242;
    const cg::CGRect mailTile = cg::CGRectMake(20, 420, 120, 90);
    // Keyed by the first id of a requested group. `at()` throws for an id missing from this table,
    // so every hovered group must start with one of note1, inbox or gone.
    std::map<CGWindowID, Answer> answers;
    std::vector<std::vector<CGWindowID>> loads;
    // Declared before `coordinator` because members are built in declaration order, and the
    // coordinator is created with this monitor.
    std::shared_ptr<vistrel::StageMouseMonitor> monitor =
        vistrel::StageMouseMonitor::create(settings);
    std::shared_ptr<StagePanelCoordinator> coordinator =
        StagePanelCoordinator::create(controller, monitor, [this](std::vector<CGWindowID> ids) {
            loads.push_back(ids);
            // A load needs at least one id, because its answer is chosen by `front()`.
            const Answer& a = answers.at(ids.front());
            return answerAfter(a.windows, a.delay);
        });
};

// Trace: the note1 load answers at 50ms and the inbox load at 100ms. At 75ms the first answer has
// arrived but nothing shows, so it was dropped. At 125ms the inbox answer shows. Both loads were
// still requested.
TEST_F(CoordinatorTest, TwoHoversInOneTurnDropTheFirstAnswer) {
    answers[note1].delay = 50ms;
    coordinator->handleGroupHovered(group(note1));
    coordinator->handleGroupHovered(group(inbox));
    runtime.advance(75ms);
    EXPECT_EQ(shown(), 0) << "the first load answered, cancelled";
    runtime.advance(50ms);
    EXPECT_EQ(shown(), mail);
    EXPECT_EQ(controller->currentStageAnchor(), mailTile);
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(CoordinatorTest, AGroupHoveredWhileAnotherShowsChangesThePanelWhenItsLoadReturns) {
    coordinator->handleGroupHovered(group(note1));
    runtime.advance(500ms);
    ASSERT_EQ(shown(), notes);
    EXPECT_EQ(controller->stableWindowOrder(), (std::vector<CGWindowID>{note1, note2}));
    EXPECT_EQ(controller->currentStageAnchor(), tile);
    EXPECT_EQ(controller->currentMinimizedAnchor(), std::nullopt);

    // The second load takes the default 100ms. Until it answers, the Notes panel stays fully
    // opaque, and there is no fade between the hovers.
    coordinator->handleGroupHovered(group(inbox));
    runtime.advance(99ms);
    EXPECT_EQ(shown(), notes);
    EXPECT_EQ(alpha(), 1);
    runtime.advance(2ms);
    EXPECT_EQ(shown(), mail);
}

TEST_F(CoordinatorTest, NoAnswerOrNoGroupHidesThePanel) {
    struct Case {
        std::string name;
        std::optional<StagePanelCoordinator::Group> hovered;
    };
    const std::vector<Case> cases = {
        {"a group whose windows cannot be resolved", group(gone)},
        {"no group", std::nullopt},
    };
    // Both cases run on one fixture. Each case first shows Notes again, so each starts from a
    // visible panel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator->handleGroupHovered(group(note1));
        runtime.advance(500ms);
        ASSERT_EQ(shown(), notes);
        coordinator->handleGroupHovered(c.hovered);
        runtime.advance(500ms);
        EXPECT_EQ(shown(), 0);
        EXPECT_FALSE(visible());
    }
}

// The hover ends 10ms into a 100ms load, and the panel starts fading at once. Another 95ms brings
// the clock to 105ms, past the load's delay, so its answer arrives and shows Mail.
TEST_F(CoordinatorTest, AHoverEndDuringALoadHidesAtOnceAndTheLoadStillShows) {
    coordinator->handleGroupHovered(group(note1));
    runtime.advance(500ms);
    coordinator->handleGroupHovered(group(inbox));
    runtime.advance(10ms);
    monitor->onHoverEnded();
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(controller->isFadingOut());
    runtime.advance(95ms);
    EXPECT_EQ(shown(), mail) << "a load returning after the hover ended still shows";
    EXPECT_TRUE(visible());
}

// Without the cancel, gone's empty answer would hide the panel, as the previous test shows, and
// inbox's answer would show Mail. Cancelling through `hoverTask()` must suppress both outcomes.
TEST_F(CoordinatorTest, TheShellCancellingTheLoadShowsAndHidesNothing) {
    coordinator->handleGroupHovered(group(note1));
    runtime.advance(500ms);
    coordinator->handleGroupHovered(group(gone));
    runtime.advance(10ms);
    ASSERT_TRUE(coordinator->hoverTask());
    coordinator->hoverTask()->cancel();
    runtime.advance(1s);
    EXPECT_EQ(shown(), notes) << "the load's empty answer did not hide";

    coordinator->handleGroupHovered(group(inbox));
    runtime.advance(10ms);
    // This relies on the inbox hover having left a fresh task. It is not asserted again here.
    coordinator->hoverTask()->cancel();
    runtime.advance(1s);
    EXPECT_EQ(shown(), notes) << "nor did its answer show";
}

TEST_F(CoordinatorTest, OnceTheCoordinatorIsGoneOnlyThePermissionCallbackActs) {
    coordinator->handleGroupHovered(group(note1));
    runtime.advance(500ms);
    // The point is 10 points in from the panel frame's lower-left corner. Its y is flipped against
    // the first screen's height, because `isMouseOverPanel` is given the point in the other
    // vertical orientation.
    const cg::CGRect f = controller->panel()->frame();
    const double h = platform::appkit::NSScreen::screens()->front().frame().size.height;
    const cg::CGPoint inside{f.origin.x + 10, h - f.origin.y - 10};
    EXPECT_TRUE(monitor->isMouseOverPanel(inside));

    int posted = 0;
    auto& centre = platform::foundation::NSNotificationCenter::defaultCenter();
    auto observer = centre.addObserverForName(
        std::string(vistrel::kRequestShowOnboardingNotification), nullptr, std::nullopt,
        [&](const platform::foundation::NSNotification&) { ++posted; });
    monitor->onPermissionError();
    EXPECT_EQ(posted, 1);

    // With the coordinator destroyed, the monitor's callbacks for panel hit-testing, hover end,
    // hover and selection all have no effect. Notes stays shown even after a second of loads'
    // time. Only the permission-error notification is still posted.
    coordinator.reset();
    EXPECT_FALSE(monitor->isMouseOverPanel(inside));
    monitor->onHoverEnded();
    monitor->onStageGroupHovered(group(inbox));
    controller->onWindowSelected();
    runtime.advance(1s);
    EXPECT_EQ(shown(), notes);
    monitor->onPermissionError();
    EXPECT_EQ(posted, 2);
    centre.removeObserver(observer);
}

// Here the hover goes straight to the monitor, which stores the group's key and arms a timer.
// Selecting a card must clear both before the timer fires, so no load is ever requested.
TEST_F(CoordinatorTest, ChoosingACardClearsTheMonitorsHoverStateWithoutACallback) {
    monitor->handleHoveredGroup(group(note1));
    ASSERT_TRUE(monitor->lastHoveredStageKey());
    ASSERT_TRUE(monitor->hoverTimer());
    controller->onWindowSelected();
    EXPECT_FALSE(monitor->lastHoveredStageKey());
    EXPECT_FALSE(monitor->hoverTimer());
    runtime.advance(1s);
    EXPECT_TRUE(loads.empty()) << "the hover timer never fired";
    EXPECT_EQ(shown(), 0);
}

}  // namespace
