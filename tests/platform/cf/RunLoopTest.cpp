/*
 * Drives the main run loop under a DeterministicRuntime, so time and queued work advance only when
 * the test calls advance or runUntilIdle. The fixture adds sources and observers to the main loop
 * and records each callout's name in ran, and each test asserts on the exact order in which work
 * ran. Work belonging to a mode other than the current one waits until the loop switches back.
 * kCFRunLoopCommonModes covers both the default and the event tracking mode. Timers fire only once
 * added to the loop, and only in their mode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/cf/RunLoop.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Executor.h"

namespace {

namespace cf = platform::cf;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

class RunLoopTest : public ::testing::Test {
  protected:
    // The loop is the shared main loop, so each test must leave it in the default mode, or the
    // next test would start in tracking mode.
    ~RunLoopTest() override { loop->switchMode(cf::kCFRunLoopDefaultMode); }

    cf::CFRunLoopSourceRef sourceIn(cf::CFRunLoopMode mode) {
        auto source = cf::makeRunLoopSource();
        cf::CFRunLoopAddSource(loop, source, mode);
        return source;
    }

    void deliver(const cf::CFRunLoopSourceRef& source, std::string name) {
        // The callout captures name by value because it runs later, after deliver has returned.
        source->deliver([this, name] { ran.push_back(name); });
    }

    cf::CFRunLoopObserverRef observer(std::string name, cf::CFIndex order, bool repeats = true) {
        // Each observer watches only kCFRunLoopBeforeWaiting and must be called on the main
        // thread. With repeats false it runs once and is then invalidated.
        return cf::CFRunLoopObserverCreateWithHandler(
            cf::kCFRunLoopBeforeWaiting, repeats, order,
            [this, name](const cf::CFRunLoopObserverRef&, cf::CFRunLoopActivity activity) {
                EXPECT_EQ(activity, cf::kCFRunLoopBeforeWaiting);
                EXPECT_TRUE(rt::isMainThread());
                ran.push_back(name);
            });
    }

    void busy() {
        // Queues one job on the main queue, making the main thread busy so that it later goes idle
        // and triggers the before-waiting observers.
        rt::mainQueue().async([this] { ran.push_back("job"); });
    }

    // Declared before loop so that the runtime exists when CFRunLoopGetMain runs in loop's
    // initialiser, since members are built in declaration order.
    rt::DeterministicRuntime runtime;
    const cf::CFRunLoopRef loop = cf::CFRunLoopGetMain();
    std::vector<std::string> ran;
};

TEST_F(RunLoopTest, DefaultModeCalloutsWaitWhileTheLoopTracksEventsAndKeepTheirOrder) {
    auto normal = sourceIn(cf::kCFRunLoopDefaultMode);
    auto common = sourceIn(cf::kCFRunLoopCommonModes);
    EXPECT_TRUE(cf::CFRunLoopContainsSource(loop, common, cf::NSEventTrackingRunLoopMode));
    EXPECT_FALSE(cf::CFRunLoopContainsSource(loop, normal, cf::NSEventTrackingRunLoopMode));

    // In tracking mode only the common-modes source may run. The two default-mode callouts wait,
    // then run in the order delivered once the mode switches back.
    loop->switchMode(cf::NSEventTrackingRunLoopMode);
    EXPECT_EQ(cf::CFRunLoopCopyCurrentMode(loop), cf::NSEventTrackingRunLoopMode);
    deliver(normal, "first");
    deliver(common, "tracking");
    deliver(normal, "second");
    runtime.advance(1s);
    EXPECT_EQ(ran, std::vector<std::string>{"tracking"});
    loop->switchMode(cf::kCFRunLoopDefaultMode);
    runtime.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "first", "second"}));
}

TEST_F(RunLoopTest, ARemovedSourceStartsNoNewCallout) {
    auto source = sourceIn(cf::kCFRunLoopCommonModes);
    deliver(source, "waiting");
    // Removing the source from the default mode alone leaves it in tracking mode. Only after its
    // last mode is gone is the waiting callout dropped, and deliver then reports false.
    cf::CFRunLoopRemoveSource(loop, source, cf::kCFRunLoopDefaultMode);
    EXPECT_TRUE(cf::CFRunLoopContainsSource(loop, source, cf::NSEventTrackingRunLoopMode));
    cf::CFRunLoopRemoveSource(loop, source, cf::NSEventTrackingRunLoopMode);  // its last mode
    runtime.runUntilIdle();
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(source->deliver([] { FAIL() << "a source in no run loop delivered"; }));
}

// Observers run in ascending order value (-1, 5, 7, 10) after the jobs. They run once for both
// jobs together, because both drain before the thread goes idle.
TEST_F(RunLoopTest, BeforeWaitingObserversRunOncePerBusyToIdleChangeInOrder) {
    auto late = observer("late", 10);
    auto early = observer("early", -1);
    auto once = observer("once", 5, false);
    auto defaultOnly = observer("default only", 7);
    cf::CFRunLoopAddObserver(loop, late, cf::kCFRunLoopCommonModes);
    cf::CFRunLoopAddObserver(loop, early, cf::kCFRunLoopCommonModes);
    cf::CFRunLoopAddObserver(loop, once, cf::kCFRunLoopCommonModes);
    cf::CFRunLoopAddObserver(loop, defaultOnly, cf::kCFRunLoopDefaultMode);

    // With nothing queued, runUntilIdle runs no work and reports 0, and no observer is called.
    EXPECT_EQ(runtime.runUntilIdle(), 0u);
    EXPECT_TRUE(ran.empty());  // an idle main thread does not spin

    busy();
    busy();
    runtime.runUntilIdle();
    EXPECT_EQ(ran,
              (std::vector<std::string>{"job", "job", "early", "once", "default only", "late"}));
    EXPECT_FALSE(once->isValid());

    ran.clear();
    // In tracking mode the default-only observer is skipped and late has just been removed; once
    // is already invalid, which leaves only early.
    loop->switchMode(cf::NSEventTrackingRunLoopMode);
    cf::CFRunLoopRemoveObserver(loop, late, cf::kCFRunLoopCommonModes);
    busy();
    runtime.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"job", "early"}));
}

TEST_F(RunLoopTest, TimersFireInTheirModeAndCollapseMissedFires) {
    int fired = 0;
    // The first fire date is one second from now, with a repeat interval of one second.
    auto timer = cf::CFRunLoopTimerCreateWithHandler(
        cf::CFAbsoluteTimeGetCurrent() + 1.0, 1.0, [&](const cf::CFRunLoopTimerRef&) { ++fired; });
    // Time passing before the timer is added does not fire it, but its fire date slips into the
    // past.
    runtime.advance(5s);
    EXPECT_EQ(fired, 0);  // not added yet
    cf::CFRunLoopAddTimer(loop, timer, cf::kCFRunLoopDefaultMode);
    runtime.advance(1s);  // the fire date had passed: it fired at once, then once a second
    EXPECT_EQ(fired, 2);

    loop->switchMode(cf::NSEventTrackingRunLoopMode);
    // The timer is in the default mode only, so tracking mode holds back all five seconds of
    // fires.
    runtime.advance(5s);
    EXPECT_EQ(fired, 2);
    loop->switchMode(cf::kCFRunLoopDefaultMode);
    runtime.runUntilIdle();
    EXPECT_EQ(fired, 3);  // five missed fires ran as one
    runtime.advance(1s);
    EXPECT_EQ(fired, 4);

    cf::CFRunLoopTimerInvalidate(timer);
    runtime.advance(5s);
    EXPECT_EQ(fired, 4);
    EXPECT_FALSE(cf::CFRunLoopTimerIsValid(timer));
}

TEST_F(RunLoopTest, AOneShotTimerFiresOnceAndAbsoluteTimeReadsTheWallClock) {
    // The manual clock starts on 2024-01-01 00:00 UTC: 8400 days after 2001-01-01.
    EXPECT_DOUBLE_EQ(cf::CFAbsoluteTimeGetCurrent(), 8400.0 * 86400);
    int fired = 0;
    auto timer = cf::CFRunLoopTimerCreateWithHandler(
        cf::CFAbsoluteTimeGetCurrent() + 2.5, 0, [&](const cf::CFRunLoopTimerRef&) { ++fired; });
    cf::CFRunLoopAddTimer(loop, timer, cf::kCFRunLoopCommonModes);
    // 2.4 s is short of the 2.5 s fire date, and the next 100 ms reaches it. With an interval of 0
    // the timer is one-shot and becomes invalid after it fires.
    runtime.advance(2400ms);
    EXPECT_EQ(fired, 0);
    runtime.advance(100ms);
    EXPECT_EQ(fired, 1);
    runtime.advance(10s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

}  // namespace
