// First uses of a slot that race on real threads make one object, and every thread gets it.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/runtime/ProcessContext.h"

namespace {

namespace rt = platform::runtime;

// Reset each round, so a count of 1 means one object was made for that context across all threads.
std::atomic<int> made{0};

struct Counted {
    Counted() { made.fetch_add(1); }
};

constinit const rt::ContextSlot<Counted> counted{[] { return std::make_shared<Counted>(); }};

TEST(ProcessContextThreads, RacingFirstUsesMakeOneObject) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round starts on a fresh context so the slot is empty and its first use is raced
        // again; the saved context is put back at the end.
        const auto earlier = rt::replaceContext();
        made = 0;
        constexpr int kThreads = 8;
        // The latch releases all eight threads together, so their first calls to get() overlap.
        std::latch start(kThreads);
        std::vector<const Counted*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                seen[t] = &counted.get();
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(made.load(), 1);
        for (const Counted* s : seen) EXPECT_EQ(s, seen.front());
        rt::replaceContext(earlier);
    }
}

}  // namespace
