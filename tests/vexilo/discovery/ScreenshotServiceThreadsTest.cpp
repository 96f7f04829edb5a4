// The batch capture on real threads: its captures run at the same time, never more of them
// than its limit. Each simulated capture takes its time on the real clock, and where overlap is
// allowed the first capture waits for a second, so captures in flight together really overlap
// inside the window server, on a machine of any pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cg/WindowServerBackend.h"
#include "platform/runtime/Spawn.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/ScreenshotService.h"

namespace {

// Eight workers, so that four captures can be in flight at once.
class ScreenshotServiceThreads : public testsupport::ThreadedDesktopFixture {
  protected:
    ScreenshotServiceThreads() : ThreadedDesktopFixture(8) {}
};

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
        {
            std::unique_lock lock(mutex_);
            most_ = std::max(most_, ++inFlight_);
            met_.notify_all();
            // Until two captures have met, one alone waits for a second (with a bound), so that
            // allowed overlap shows however slowly the machine starts the captures.
            if (awaitOverlap_) met_.wait_for(lock, 20s, [&] { return most_ >= 2; });
        }
        auto answer = inner_->hwCaptureWindowList(connection, windows, options);
        std::lock_guard lock(mutex_);
        --inFlight_;
        return answer;
    }

    // Starts a batch: whether captures should wait for overlap, and the count from zero.
    void startBatch(bool awaitOverlap) {
        std::lock_guard lock(mutex_);
        awaitOverlap_ = awaitOverlap;
        most_ = 0;
    }
    int most() {
        std::lock_guard lock(mutex_);
        return most_;
    }

  private:
    std::shared_ptr<cg::WindowServerBackend> inner_;
    std::mutex mutex_;
    std::condition_variable met_;
    int inFlight_ = 0;  // guarded by mutex_, like the two below
    int most_ = 0;
    bool awaitOverlap_ = false;
};

TEST_F(ScreenshotServiceThreads, BatchNeverHasMoreCapturesInFlightThanItsLimit) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    std::vector<cg::CGWindowID> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(world.openWindow(mail, {.title = "Message"}));
    world.capture().setLatency(30ms);

    const auto simulated = cg::installedWindowServerBackend();
    const auto counter = std::make_shared<CaptureCounter>(simulated);
    cg::installWindowServerBackend(counter);

    const struct {
        int limit;
        int allowed;
    } cases[] = {{4, 4}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        counter->startBatch(c.allowed > 1);
        const auto batch =
            platform::runtime::spawn(vexilo::ScreenshotService{}.captureWindows(ids, c.limit));
        const auto images = batch.waitFor(60s);
        ASSERT_TRUE(images) << "the batch did not finish";
        EXPECT_EQ(images->size(), ids.size());
        const int most = counter->most();
        EXPECT_LE(most, c.allowed);
        // With four allowed, captures do overlap, or the test shows nothing.
        if (c.allowed > 1) {
            EXPECT_GE(most, 2);
        }
    }
    cg::installWindowServerBackend(simulated);
}

}  // namespace
