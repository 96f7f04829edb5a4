/*
 * Tests how the notification center matches and delivers: observers register by name, by sender
 * object, or both, with or without a queue. Observers without a queue hear a post before it
 * returns, while those on the main queue hear it only when the deterministic runtime drains, in
 * runUntilIdle. The fixture's recorder turns each delivery into an "observer name" string in
 * heard, so delivery order is checked as one list. Removal by token, typed user info lookups and
 * the separate distributed center are covered as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/DeterministicRuntime.h"

namespace {

namespace rt = platform::runtime;
using namespace platform::foundation;

class NSNotificationCenterTest : public ::testing::Test {
  protected:
    // The block captures this and the label, so each delivery appends to the fixture's own heard
    // list.
    NSNotificationBlock recorder(std::string observer) {
        return [this, observer](const NSNotification& n) {
            heard.push_back(observer + " " + n.name());
        };
    }

    // The runtime is declared before the center and so is constructed first; main queue deliveries
    // wait in it until runUntilIdle.
    rt::DeterministicRuntime runtime;
    NSNotificationCenter center;
    std::vector<std::string> heard;
};

TEST_F(NSNotificationCenterTest, DeliversByNameAndObjectOnTheObserversQueue) {
    const NSObjectRef sender = std::make_shared<int>(1);
    const NSObjectRef other = std::make_shared<int>(2);
    auto byName = center.addObserverForName("Ping", nullptr, std::nullopt, recorder("name"));
    auto byObject =
        center.addObserverForName(std::nullopt, sender, std::nullopt, recorder("object"));
    auto onMain =
        center.addObserverForName("Ping", sender, NSOperationQueue::mainQueue(), recorder("main"));
    // Registering with an empty block is refused and yields a null token.
    EXPECT_EQ(center.addObserverForName("Ping", nullptr, std::nullopt, {}), nullptr);

    // "Ping" with no sender reaches only byName; "Pong" from sender reaches only byObject; "Ping"
    // from other reaches only byName; "Ping" from sender matches all three, with onMain deferred
    // to the main queue.
    center.postNotificationName("Ping", nullptr);
    center.postNotificationName("Pong", sender);
    center.postNotificationName("Ping", other);
    center.postNotificationName("Ping", sender);
    // Without a queue, before the post returns; on the main queue, later.
    EXPECT_EQ(heard, (std::vector<std::string>{"name Ping", "object Pong", "name Ping", "name Ping",
                                               "object Ping"}));
    runtime.runUntilIdle();
    EXPECT_EQ(heard.back(), "main Ping");
    // Six entries: the five delivered during the posts and the one main queue delivery.
    EXPECT_EQ(heard.size(), 6u);
    for (const auto& token : {byName, byObject, onMain}) center.removeObserver(token);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NSNotificationCenterTest, NoDeliveryStartsOnceRemoveObserverReturned) {
    auto token =
        center.addObserverForName("Ping", nullptr, NSOperationQueue::mainQueue(), recorder("main"));
    center.postNotificationName("Ping", nullptr);  // queued on the main queue
    center.removeObserver(token);
    center.removeObserver(token);  // a second removal does nothing
    // The delivery queued before the removal is dropped when the queue finally runs, so nothing is
    // heard.
    runtime.runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(NSNotificationCenterTest, UserInfoKeepsMissingKeysApartFromValuesOfAnotherType) {
    const NSNotification n("Launched", nullptr,
                           NSUserInfo{{"pid", 412}, {"name", std::string("Mail")}});
    // ASSERT ends the test here if the value is missing, so the dereference below never reads a
    // null pointer.
    ASSERT_NE(n.userInfoValue<int>("pid"), nullptr);
    EXPECT_EQ(*n.userInfoValue<int>("pid"), 412);
    EXPECT_EQ(n.userInfoValue<std::string>("pid"), nullptr);  // of another type
    EXPECT_EQ(n.userInfoValue<int>("bundle"), nullptr);       // missing
    // A notification made without user info answers null for any key.
    EXPECT_EQ(NSNotification("Empty").userInfoValue<int>("pid"), nullptr);
}

TEST_F(NSNotificationCenterTest, TheDistributedCenterIsACenterOfItsOwn) {
    auto token = NSDistributedNotificationCenter::defaultCenter().addObserverForName(
        "com.example.changed", nullptr, std::nullopt, recorder("distributed"));
    NSNotificationCenter::defaultCenter().postNotificationName("com.example.changed", nullptr);
    // The same name posted on the default center reaches no observer of the distributed center, so
    // the two keep separate observer lists.
    EXPECT_TRUE(heard.empty());
    NSDistributedNotificationCenter::defaultCenter().postNotificationName("com.example.changed",
                                                                          nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"distributed com.example.changed"});
    // The distributed center is shared across the process, and this observer's block captures the
    // fixture, so it is removed before the fixture ends.
    NSDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
