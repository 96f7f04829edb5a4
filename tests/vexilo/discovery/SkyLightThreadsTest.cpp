#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sim/World.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/SkyLight.h"

namespace {

using SkyLightThreads = testsupport::ThreadedDesktopFixture;

// Threads that arrive at the first load together open the framework once between them, and
// every one of them sees the filled table when its load returns.
TEST_F(SkyLightThreads, ConcurrentFirstLoadsOpenTheFrameworkOnce) {
    vexilo::PrivateFrameworkBridge loader;
    std::atomic<int> ready{0};
    std::atomic<int> empty{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < 8) std::this_thread::yield();
            loader.load();
            if (!loader.table().showSpaces) ++empty;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(empty.load(), 0);
    int opens = 0;
    for (const auto& e : world.journal()) opens += e.call == "dlopen";
    EXPECT_EQ(opens, 1);
}

}  // namespace
