/*
 * Tests the delivery rules of Subject and CurrentValueSubject. Receivers are called in
 * subscription order. Cancelling or subscribing during delivery affects only later values. A value
 * sent during delivery is queued until the current value has reached every receiver, even across
 * two subjects. Dropping a subscription or the subject ends delivery quietly. CurrentValueSubject
 * also hands its value to each new subscriber, and sendIfChanged skips equal values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Subject.h"

namespace platform::runtime {
namespace {

TEST(Subject, SendReachesEverySubscriberInSubscriptionOrder) {
    Subject<int> subject;
    std::vector<std::string> got;
    auto first = subject.subscribe([&](int v) { got.push_back("first " + std::to_string(v)); });
    // A subscription made through publisher() joins the same receiver list as one made directly on
    // the subject.
    auto second =
        subject.publisher().subscribe([&](int v) { got.push_back("second " + std::to_string(v)); });
    subject.send(1);
    second.cancel();
    subject.send(2);
    EXPECT_EQ(got, (std::vector<std::string>{"first 1", "second 1", "first 2"}));
    EXPECT_EQ(subject.subscriberCount(), 1u);
}

TEST(Subject, ReceiverMayCancelItselfAndAnotherWhileBeingNotified) {
    Subject<int> subject;
    std::vector<std::string> got;
    Subscription self;
    Subscription other;
    self = subject.subscribe([&](int v) {
        got.push_back("self " + std::to_string(v));
        // other is cancelled before it receives 1, and self right after, so only "self 1" is
        // recorded and value 2 finds no receivers.
        other.cancel();
        self.cancel();
    });
    other = subject.subscribe([&](int v) { got.push_back("other " + std::to_string(v)); });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(got, (std::vector<std::string>{"self 1"}));
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST(Subject, SubscriberAddedDuringDeliveryGetsOnlyLaterValues) {
    Subject<int> subject;
    std::vector<int> late;
    std::optional<Subscription> lateSubscription;
    auto adder = subject.subscribe([&](int) {
        if (!lateSubscription)
            lateSubscription = subject.subscribe([&](int v) { late.push_back(v); });
    });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(late, (std::vector<int>{2}));
}

TEST(Subject, ValueSentByAReceiverIsDeliveredToAllAfterTheCurrentOne) {
    Subject<int> subject;
    std::vector<std::string> got;
    auto first = subject.subscribe([&](int v) {
        got.push_back("first " + std::to_string(v));
        // The nested send does not run at once: "second 1" comes before "first 2", so 2 waits
        // until 1 has reached every receiver.
        if (v == 1) subject.send(2);
    });
    auto second = subject.subscribe([&](int v) { got.push_back("second " + std::to_string(v)); });
    subject.send(1);
    EXPECT_EQ(got, (std::vector<std::string>{"first 1", "second 1", "first 2", "second 2"}));
}

TEST(Subject, ValueSentBackThroughAnotherSubjectArrivesBeforeTheOuterSendReturns) {
    Subject<int> ping;
    Subject<int> pong;
    std::vector<std::string> got;
    auto first = ping.subscribe([&](int v) {
        got.push_back("ping " + std::to_string(v));
        // pong is not delivering anything, so 10 arrives at once; the ping.send(11) inside it is
        // queued behind ping's current value, which is why "pong sent" precedes "ping' 1".
        if (v == 1) pong.send(10);
    });
    auto second = ping.subscribe([&](int v) { got.push_back("ping' " + std::to_string(v)); });
    auto back = pong.subscribe([&](int v) {
        got.push_back("pong " + std::to_string(v));
        ping.send(v + 1);  // after ping's current value has reached every receiver
        got.push_back("pong sent");
    });
    ping.send(1);
    EXPECT_EQ(got, (std::vector<std::string>{"ping 1", "pong 10", "pong sent", "ping' 1", "ping 11",
                                             "ping' 11"}));
}

TEST(Subject, DestroyedSubscriptionAndDestroyedSubjectEndDeliveryQuietly) {
    std::vector<int> got;
    Subscription kept;
    {
        Subject<int> subject;
        {
            // Destroyed before any send, so the negating receiver never runs.
            auto scoped = subject.subscribe([&](int v) { got.push_back(-v); });
        }
        kept = subject.subscribe([&](int v) { got.push_back(v); });
        subject.send(1);
    }
    kept.cancel();  // the subject is gone: nothing to do
    EXPECT_EQ(got, (std::vector<int>{1}));
}

TEST(CurrentValueSubject, NewSubscriberGetsTheCurrentValueAtOnceAndOnlyRealChangesAfter) {
    CurrentValueSubject<std::string> state("denied");
    std::vector<std::string> got;
    auto subscription = state.subscribe([&](const std::string& v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<std::string>{"denied"}));
    EXPECT_FALSE(state.sendIfChanged("denied"));
    EXPECT_TRUE(state.sendIfChanged("granted"));
    state.send("granted");  // send() always notifies
    EXPECT_EQ(got, (std::vector<std::string>{"denied", "granted", "granted"}));
    EXPECT_EQ(state.value(), "granted");
}

TEST(CurrentValueSubject, SubscriberAddedDuringDeliveryStartsFromTheNewestValue) {
    CurrentValueSubject<int> state(0);
    std::vector<int> late;
    std::optional<Subscription> lateSubscription;
    auto first = state.subscribe([&](int v) {
        if (v == 1 && !lateSubscription) {
            lateSubscription = state.subscribe([&](int x) { late.push_back(x); });
            // The late receiver gets 1, the current value, when it subscribes, then 2 from this
            // send.
            state.send(2);
        }
    });
    state.send(1);
    EXPECT_EQ(late, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace platform::runtime
