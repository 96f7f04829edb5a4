// The batch capture on real threads: its captures run at the same time, never more of them
// than its limit. Each simulated capture takes its time on the real clock, so captures that
// are in flight together really overlap inside the window server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/cg/WindowServerBackend.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/World.h"
#include "vexilo/discovery/ScreenshotService.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;
using namespace std::chrono_literals;

// Forwards every call to the simulated window server and records the most captures that were
// inside it at once.
class CaptureCounter final : public cg::WindowServerBackend {
  public:
    explicit CaptureCounter(std::shared_ptr<cg::WindowServerBackend> inner)
        : inner_(std::move(inner)) {}

    cf::ArrayRef copyWindowInfo(cg::CGWindowListOption option, cg::CGWindowID relative) override {
        return inner_->copyWindowInfo(option, relative);
    }
    cg::CGSConnectionID mainConnectionID() override { return inner_->mainConnectionID(); }
    cf::ArrayRef copySpacesForWindows(cg::CGSConnectionID connection, cg::CGSSpaceMask mask,
                                      const cf::ArrayRef& windows) override {
        return inner_->copySpacesForWindows(connection, mask, windows);
    }
    cg::CGError getWindowLevel(cg::CGSConnectionID connection, cg::CGWindowID window,
                               cg::CGWindowLevel& level) override {
        return inner_->getWindowLevel(connection, window, level);
    }
    cg::CGError copyWindowProperty(cg::CGSConnectionID connection, cg::CGWindowID window,
                                   std::string_view key, cf::TypeRef& value) override {
        return inner_->copyWindowProperty(connection, window, key, value);
    }
    cf::ArrayRef hwCaptureWindowList(cg::CGSConnectionID connection,
                                     std::span<const cg::CGWindowID> windows,
                                     std::uint32_t options) override {
        const int now = ++inFlight_;
        int most = most_.load();
        while (now > most && !most_.compare_exchange_weak(most, now)) {
        }
        auto answer = inner_->hwCaptureWindowList(connection, windows, options);
        --inFlight_;
        return answer;
    }

    int takeMost() { return most_.exchange(0); }

  private:
    std::shared_ptr<cg::WindowServerBackend> inner_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> most_{0};
};

TEST(ScreenshotServiceThreads, BatchNeverHasMoreCapturesInFlightThanItsLimit) {
    platform::runtime::ThreadedRuntime runtime({.workers = 8});
    sim::World world;
    auto installed = world.install();
    const pid_t mail = world.launchApp({.name = "Mail"});
    std::vector<cg::CGWindowID> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(world.openWindow(mail, {.title = "Message"}));
    world.setCaptureLatency(30ms);

    const auto simulated = cg::installedWindowServerBackend();
    const auto counter = std::make_shared<CaptureCounter>(simulated);
    cg::installWindowServerBackend(counter);

    const struct {
        int limit;
        int allowed;
    } cases[] = {{4, 4}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        const auto batch =
            platform::runtime::spawn(vexilo::ScreenshotService{}.captureWindows(ids, c.limit));
        const auto images = batch.waitFor(60s);
        ASSERT_TRUE(images) << "the batch did not finish";
        EXPECT_EQ(images->size(), ids.size());
        const int most = counter->takeMost();
        EXPECT_LE(most, c.allowed);
        // Ten captures of 30 ms with four allowed: some of them overlap, or the test shows nothing.
        if (c.allowed > 1) {
            EXPECT_GE(most, 2);
        }
    }
    cg::installWindowServerBackend(simulated);
}

}  // namespace
