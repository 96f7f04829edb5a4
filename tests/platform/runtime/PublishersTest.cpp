/*
 * Tests receiveOn and removeDuplicates over a Subject. DeterministicRuntime's runUntilIdle runs
 * the queued jobs, so the test decides when delivery happens. Values hop to the executor in
 * arrival order. Cancelling drops values already queued. Duplicate filtering keeps separate state
 * for each subscriber.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Publishers.h"

namespace {

namespace rt = platform::runtime;

class PublishersTest : public ::testing::Test {
  protected:
    rt::DeterministicRuntime runtime;
    rt::Subject<int> subject;
    rt::SerialQueue queue{"test.receiver"};
};

TEST_F(PublishersTest, ReceiveOnDeliversOnTheExecutorInArrivalOrder) {
    std::vector<int> received;
    int offQueue = 0;
    auto s = rt::receiveOn<int>(subject, queue).subscribe([&](const int& v) {
        offQueue += !queue.isCurrent();
        received.push_back(v);
    });
    for (int v : {3, 1, 2}) subject.send(v);
    // Sending only queues delivery jobs; nothing reaches the receiver until the runtime runs them.
    EXPECT_TRUE(received.empty());
    runtime.runUntilIdle();
    EXPECT_EQ(received, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(offQueue, 0);
}

TEST_F(PublishersTest, ACancelledReceiveOnDeliversNothingAlreadyOnItsWay) {
    std::vector<int> received;
    auto s = rt::receiveOn<int>(subject, rt::globalExecutor()).subscribe([&](const int& v) {
        received.push_back(v);
    });
    subject.send(1);
    // Value 1 is already queued when this cancel happens, yet it is expected never to arrive, and
    // the upstream subscriber is removed.
    s.cancel();
    subject.send(2);
    runtime.runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST_F(PublishersTest, RemoveDuplicatesKeepsItsStatePerSubscription) {
    auto distinct = rt::removeDuplicates<int>(subject);
    std::vector<int> first, second;
    auto a = distinct.subscribe([&](const int& v) { first.push_back(v); });
    for (int v : {1, 1, 2, 2, 1}) subject.send(v);
    auto b = distinct.subscribe([&](const int& v) { second.push_back(v); });
    for (int v : {1, 1, 3}) subject.send(v);
    // For a, the first batch ends with 1, so the second batch's 1, 1 are both dropped and only 3
    // passes.
    EXPECT_EQ(first, (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(second, (std::vector<int>{1, 3}));  // its first value passes: nothing came before
}

}  // namespace
