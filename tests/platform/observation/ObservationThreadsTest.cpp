// Writers on several threads while trackings start and end on others: each tracking fires at
// most once, and a cancelled one never starts its handler after cancel() returned.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/observation/Observation.h"

namespace platform::observation {
namespace {

TEST(ObservationThreads, TrackingsFireAtMostOnceAndNeverAfterCancelUnderConcurrentWrites) {
    ObservationRegistrar registrar;
    constexpr int kTrackings = 2000;
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::latch start(3);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&] {
            start.arrive_and_wait();
            while (!stop.load()) registrar.withMutation(0, [] {});
        });
    }
    start.arrive_and_wait();
    struct Probe {
        std::atomic<int> fires{0};
        int firesAtCancel = -1;  // -1: not cancelled
    };
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < kTrackings; ++i) {
        auto& probe = *probes.emplace_back(std::make_unique<Probe>());
        auto t = ObservationTracking::track([&] { registrar.access(0); },
                                            [&probe] { probe.fires.fetch_add(1); });
        if (i % 2) {
            t.cancel();
            probe.firesAtCancel = probe.fires.load();
        }
    }
    stop.store(true);
    for (auto& w : writers) w.join();
    for (const auto& probe : probes) {
        if (probe->fires.load() > 1) ++faults;
        if (probe->firesAtCancel >= 0 && probe->fires.load() != probe->firesAtCancel) ++faults;
    }
    EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace platform::observation
