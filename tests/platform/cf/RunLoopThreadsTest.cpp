// The main run loop on real threads: before-waiting observers run on the main thread when its
// queue runs dry, and sources deliver from any thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cf/RunLoop.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ThreadedRuntime.h"

namespace {

namespace cf = platform::cf;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

// Two sender threads deliver 200 callouts to a default-mode source. The test waits until all of
// them have run and the observer has seen at least one idle change, then checks that none ran off
// the main thread.
TEST(RunLoopThreads, ObserversAndCalloutsRunOnTheMainThread) {
    rt::ThreadedRuntime runtime;
    std::mutex mutex;
    std::condition_variable changed;
    int idle = 0, callouts = 0, offMain = 0;  // guarded by mutex
    auto observer = cf::CFRunLoopObserverCreateWithHandler(
        cf::kCFRunLoopBeforeWaiting, true, 0,
        [&](const cf::CFRunLoopObserverRef&, cf::CFRunLoopActivity) {
            std::lock_guard lock(mutex);
            ++idle;
            // Every call made off the main thread is counted here, and the count must stay 0.
            offMain += !rt::isMainThread();
            changed.notify_all();
        });
    cf::CFRunLoopAddObserver(cf::CFRunLoopGetMain(), observer, cf::kCFRunLoopCommonModes);
    auto source = cf::makeRunLoopSource();
    cf::CFRunLoopAddSource(cf::CFRunLoopGetMain(), source, cf::kCFRunLoopDefaultMode);

    constexpr int kCallouts = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < kCallouts / 2; ++i) {
                source->deliver([&] {
                    std::lock_guard lock(mutex);
                    ++callouts;
                    offMain += !rt::isMainThread();
                    changed.notify_all();
                });
            }
        });
    }
    // Joining the senders only shows that every delivery was queued; the callouts run later on the
    // main thread, hence the wait below.
    for (auto& sender : senders) sender.join();
    std::unique_lock lock(mutex);
    // The predicate is rechecked after every notify, and the wait gives up after 60 s instead of
    // hanging.
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return callouts == kCallouts && idle > 0; }));
    EXPECT_EQ(offMain, 0);
    lock.unlock();
    // The observer and source are taken off the main loop so that it holds neither once this test
    // ends.
    cf::CFRunLoopObserverInvalidate(observer);
    cf::CFRunLoopRemoveSource(cf::CFRunLoopGetMain(), source, cf::kCFRunLoopDefaultMode);
}

}  // namespace
