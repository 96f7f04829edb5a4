/*
 * Tests the simulated unresponsive-process switch as seen through accessibility calls. `hangs`
 * reads one application's title and counts kAXErrorCannotComplete as a hang. The switch can cover
 * every process or one, and can flip after a number of calls in its scope or at a clock time. A
 * hung call costs the messaging timeout in force, and a last test sets what the window server's
 * capture answers for a window.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGSWindowServer.h"
#include "sim/windowserver/WindowServerBackend.h"
#include "tests/sim/SimFixture.h"

namespace {

using namespace platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
using platform::cg::CGWindowID;
using namespace std::chrono_literals;

class SimUnresponsiveTest : public sim::testing::SimFixture {
  protected:
    // Whether one title read of the process's application element hangs, and what it cost.
    bool hangs(pid_t pid) {
        cf::TypeRef value;
        // A fresh application element on each call; the value read is discarded and only the error
        // code counts.
        return AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXTitle",
                                             &value) == kAXErrorCannotComplete;
    }
    std::vector<bool> hangsInTurn(pid_t pid, int calls) {
        std::vector<bool> out;
        for (int i = 0; i < calls; ++i) out.push_back(hangs(pid));
        return out;
    }

    // Both are launched at construction, before each test body runs.
    pid_t mail = world.launchApp({.name = "Mail"});
    pid_t notes = world.launchApp({.name = "Notes"});
};

TEST_F(SimUnresponsiveTest, TheSwitchHangsOneProcessOrAllAndFlipsAfterCallsOrAtATime) {
    world.unresponsive().set(true);
    EXPECT_TRUE(hangs(mail));
    EXPECT_TRUE(hangs(notes));
    world.unresponsive().set(false);
    world.unresponsive().set(true, notes);
    EXPECT_FALSE(hangs(mail));
    EXPECT_TRUE(hangs(notes));
    world.unresponsive().set(false, notes);

    // Two calls of the scope answer as before; the third meets the new state.
    world.unresponsive().setAfterCalls(true, 2, mail);
    EXPECT_FALSE(hangs(notes));  // outside the scope: not counted
    EXPECT_EQ(hangsInTurn(mail, 3), (std::vector{false, false, true}));

    // Scheduled before turning the switch on: from now + 10s it flips back to false, so at 9s
    // notes still hangs and at 10s it answers.
    world.unresponsive().setAt(false, clock->now() + 10s);
    world.unresponsive().set(true);
    clock->advance(9s);
    EXPECT_TRUE(hangs(notes));
    clock->advance(1s);
    EXPECT_FALSE(hangs(notes));
}

TEST_F(SimUnresponsiveTest, AHungCallCostsTheMessagingTimeOutInForce) {
    world.unresponsive().set(true);
    AXUIElementSetMessagingTimeout(AXUIElementCreateSystemWide(), 2.0f);
    // timeOf measures time on the manual clock, so the hang costs exactly the 2s system-wide
    // timeout.
    EXPECT_EQ(timeOf([&] { hangs(mail); }), 2s);
    const auto app = AXUIElementCreateApplication(mail);
    // A timeout set on this element wins over the system-wide 2s for calls made through it.
    AXUIElementSetMessagingTimeout(app, 1.0f);
    cf::TypeRef value;
    EXPECT_EQ(timeOf([&] { AXUIElementCopyAttributeValue(app, "AXTitle", &value); }), 1s);
}

TEST_F(SimUnresponsiveTest, ACaptureAnswersWhatItsFirstWindowIsSetTo) {
    const CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    struct Case {
        const char* name;
        sim::CaptureAnswer answer;
        bool absent;
        std::size_t entries;
        bool images;
    };
    const std::vector<Case> cases = {
        {"images", sim::CaptureAnswer::images, false, 1, true},
        {"absent", sim::CaptureAnswer::absent, true, 0, false},
        {"not images", sim::CaptureAnswer::notImages, false, 1, false},
        {"empty", sim::CaptureAnswer::emptyList, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites what the capture answers for inbox.
        world.capture().setAnswer(inbox, c.answer);
        const CGWindowID windows[] = {inbox};
        const auto answer = cg::CGSHWCaptureWindowList(sim::kSimConnectionID, windows, 1, 0xA00);
        EXPECT_EQ(!answer, c.absent);
        if (!answer) continue;
        EXPECT_EQ(static_cast<std::size_t>(answer->count()), c.entries);
        // Images count only when the answer casts to an image array and is non-empty, so an empty
        // list counts as no images.
        EXPECT_EQ(static_cast<bool>(cf::arrayOf<cf::Image>(answer)) && c.entries > 0, c.images);
    }
}

}  // namespace
