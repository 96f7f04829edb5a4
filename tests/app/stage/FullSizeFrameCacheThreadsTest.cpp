// The frame cache entered from four threads at once: stores, lookups, fresh-size reads and
// window evictions, as the capture tasks, the main thread and the library's event thread do.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "app/stage/FullSizeFrameCache.h"
#include "platform/runtime/Subject.h"
#include "tests/app/stage/FrameImages.h"

namespace {

using vistrel::FullSizeFrameCache;

TEST(FullSizeFrameCacheThreads, StaysConsistentUnderStoresLookupsAndEvictionsFromFourThreads) {
    platform::runtime::Subject<vexilo::WindowEvent> events;
    FullSizeFrameCache cache(events.publisher());
    // 512 x 2000 costs 4 MB: the ten keys cannot all stay, so evictions by cost race the rest.
    const std::vector<platform::cf::ImageRef> images = {testsupport::framedImage(512, 2000),
                                                        testsupport::framedImage(640, 400)};
    const platform::cg::CGSize size{640, 400};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < 4) std::this_thread::yield();
            for (int i = 0; i < 80; ++i) {
                const FullSizeFrameCache::Key key{t % 2, static_cast<std::uint32_t>(i % 5)};
                switch ((i + t) % 4) {
                    case 0:
                        cache.storeFrame(images[(i / 4) % 2], key, size);
                        break;
                    case 1:
                        cache.lookupFrame(key, size);
                        break;
                    case 2:
                        (void)cache.freshLogicalSize(key);
                        break;
                    case 3:
                        events.send(vexilo::WindowDisappeared{key.windowID});
                        break;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const auto s = cache.snapshot();
    std::set<std::pair<std::int32_t, std::uint32_t>> seen;
    std::int64_t sum = 0;
    for (const auto& [key, entry] : s.entries) {
        EXPECT_TRUE(seen.insert({key.pid, key.windowID}).second);
        sum += entry.cost;
    }
    EXPECT_EQ(s.totalCost, sum);
    EXPECT_LE(s.totalCost, FullSizeFrameCache::costLimit);
}

}  // namespace
