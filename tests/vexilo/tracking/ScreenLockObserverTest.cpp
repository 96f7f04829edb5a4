/*
 * Drives a ScreenLockObserver through a simulated session. Each step changes the world, then
 * drains the main queue, so the observer's handlers have run before anything is checked. The tests
 * check isLocked after every step, the booleans delivered to a subscriber of events(), and the log
 * lines at their levels. They also cover what happens when a posted notification disagrees with
 * the session, or when the session cannot answer. Table-driven cases share one fixture, so each
 * case makes a new observer and resets the session at its end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/vexilo/tracking/LoggedDesktopFixture.h"
#include "vexilo/tracking/ScreenLockObserver.h"

namespace {

namespace rt = platform::runtime;
using vexilo::ScreenLockObserver;

class ScreenLockObserverTest : public testsupport::LoggedDesktopFixture {
  protected:
    // Appends each delivered lock state to received, in delivery order.
    void subscribe() {
        subscription = observer->events().subscribe(
            [this](const bool& locked) { received.push_back(locked); });
    }
    // A step of the machine, then the main queue runs the handlers.
    void step(const std::function<void(sim::World&)>& change) {
        change(world);
        runtime.runUntilIdle();
    }

    std::shared_ptr<ScreenLockObserver> observer = ScreenLockObserver::make();
    rt::Subscription subscription;
    std::vector<bool> received;
};

using Step = std::function<void(sim::World&)>;
// Named steps let the case table read as a sequence of session changes.
const Step lock = [](sim::World& w) { w.session().lock(); };
const Step unlock = [](sim::World& w) { w.session().unlock(); };
const Step saverStart = [](sim::World& w) { w.session().startScreensaver(); };
const Step saverStop = [](sim::World& w) { w.session().stopScreensaver(); };
// Posts a notification by its name alone, without changing the session, so a test can send one the
// session repeats or contradicts.
Step post(std::string_view name) {
    return [name](sim::World& w) { w.session().postDistributedNotification(name); };
}

TEST_F(ScreenLockObserverTest, FollowsTheLockAndTheScreensaverAsTwoFacts) {
    // lockedAfterEach is checked after the step with the same index, so it must be as long as
    // steps. delivered is the whole sequence the subscriber saw, and a repeated state is not
    // delivered again: saverStart then lock reads true twice but delivers one true.
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<bool> lockedAfterEach;
        std::vector<bool> delivered;
    };
    const std::vector<Case> cases = {
        {"screensaver start, then lock: one true", {saverStart, lock}, {true, true}, {true}},
        {"lock, unlock", {lock, unlock}, {true, false}, {true, false}},
        {"screensaver stop while still locked stays locked",
         {saverStart, lock, saverStop},
         {true, true, true},
         {true}},
        {"unlock after the screensaver stopped",
         {saverStart, lock, saverStop, unlock},
         {true, true, true, false},
         {true, false}},
        {"screensaver alone", {saverStart, saverStop}, {true, false}, {true, false}},
        // Two unlocks in a row (the second a post of the name alone, as the session is already
        // unlocked and agrees): one false.
        {"two unlocks",
         {lock, unlock, post(ScreenLockObserver::kScreenIsUnlocked)},
         {true, false, false},
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new observer per case starts unlocked and unsubscribed, so the previous case's state
        // and deliveries do not carry over.
        observer = ScreenLockObserver::make();
        received.clear();
        subscribe();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            step(c.steps[i]);
            EXPECT_EQ(observer->isLocked(), c.lockedAfterEach[i]) << "after step " << i;
        }
        EXPECT_EQ(received, c.delivered);
        // Returns the shared session to unlocked with no screensaver, and drains, so those
        // notifications are handled now rather than during the next case's first step.
        world.session().unlock();
        world.session().stopScreensaver();
        runtime.runUntilIdle();
    }
}

TEST_F(ScreenLockObserverTest, LogsEachNotificationAtItsLevel) {
    step(saverStart);
    step(lock);
    step(saverStop);
    step(unlock);
    EXPECT_EQ(takeLines(), (std::vector<std::string>{
                               "DEBUG ScreenLock: screensaver started",
                               "INFO ScreenLock: screen locked",
                               "DEBUG ScreenLock: screensaver stopped",
                               "INFO ScreenLock: screen unlocked",
                           }));
}

// The late subscriber gets nothing for the state already reached. Its first delivery is true even
// though the observer was already locked, so repeat suppression starts from the subscription, not
// from the observer's state.
TEST_F(ScreenLockObserverTest, ALateSubscriberGetsOnlyLaterStatesTheFirstEvenWhenARepeat) {
    step(lock);
    subscribe();
    runtime.runUntilIdle();
    EXPECT_TRUE(received.empty());
    // The screensaver starting while locked repeats the state: still delivered, as the first.
    step(saverStart);
    EXPECT_EQ(received, std::vector<bool>{true});
}

TEST_F(ScreenLockObserverTest, ANotificationTheSessionContradictsChangesNothing) {
    subscribe();
    step(lock);
    // Discards the lock's log lines so the next check sees only the ignored-notification line.
    takeLines();
    // Another process posts the unlock name while the session is locked.
    step(post(ScreenLockObserver::kScreenIsUnlocked));
    EXPECT_TRUE(observer->isLocked());
    EXPECT_EQ(received, std::vector<bool>{true});
    EXPECT_EQ(takeLines(),
              std::vector<std::string>{"DEBUG ScreenLock: notification ignored [name="
                                       "com.apple.screenIsUnlocked, sessionLocked=true]"});
    // And a forged lock while unlocked.
    step(unlock);
    // After a real unlock, a posted lock name is contradicted by the unlocked session, so isLocked
    // stays false and nothing new is delivered.
    step(post(ScreenLockObserver::kScreenIsLocked));
    EXPECT_FALSE(observer->isLocked());
    EXPECT_EQ(received, (std::vector<bool>{true, false}));
}

TEST_F(ScreenLockObserverTest, WithoutASessionAnswerTheNotificationsAreTakenAtTheirWord) {
    // With the session dictionary unavailable there is nothing to check a name against, so the
    // observer follows each posted name.
    world.session().setDictionaryAvailable(false);
    subscribe();
    step(post(ScreenLockObserver::kScreenIsLocked));
    EXPECT_TRUE(observer->isLocked());
    step(post(ScreenLockObserver::kScreenIsUnlocked));
    EXPECT_FALSE(observer->isLocked());
    EXPECT_EQ(received, (std::vector<bool>{true, false}));
}

TEST_F(ScreenLockObserverTest, AScreensaverNotificationTakesTheLockFromTheSession) {
    // Made while the session is locked, the observer reads unlocked until a notification; the
    // screensaver's start and stop then take the lock fact from the session, so the stop does
    // not report an unlocked screen.
    world.session().lock();
    runtime.runUntilIdle();
    observer = ScreenLockObserver::make();
    // The new observer reads unlocked although the session is locked, since it learns the state
    // only from notifications.
    EXPECT_FALSE(observer->isLocked());
    subscribe();
    step(saverStart);
    step(saverStop);
    EXPECT_TRUE(observer->isLocked());
    EXPECT_EQ(received, std::vector<bool>{true});
}

TEST_F(ScreenLockObserverTest, StartsUnlockedAndStopsObservingWhenDestroyed) {
    world.session().lock();
    auto late = ScreenLockObserver::make();
    EXPECT_FALSE(late->isLocked());
    auto& center = platform::foundation::NSDistributedNotificationCenter::defaultCenter();
    const auto before = center.observerCount();
    late.reset();
    // Destroying the observer removes exactly four observers from the default distributed
    // notification center.
    EXPECT_EQ(center.observerCount(), before - 4);
    runtime.runUntilIdle();
}

}  // namespace
