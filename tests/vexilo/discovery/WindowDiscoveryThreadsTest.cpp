// Discoveries on real threads: the accessibility work of several applications at once runs only
// on the discovery queue, one call at a time, and the runtime's shutdown does not wait for the
// remote-token probe of an application that answers slowly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ax/Backend.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/RemoteTokenTap.h"
#include "vexilo/discovery/DiscoveryConcurrency.h"
#include "vexilo/discovery/WindowDiscovery.h"

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

namespace {

// Forwards to the World's accessibility backend and watches every call: whether it runs on the
// discovery queue, and how many calls are in flight at once.
class WatchingBackend final : public ax::Backend {
  public:
    explicit WatchingBackend(std::shared_ptr<ax::Backend> inner) : inner_(std::move(inner)) {}

    ax::AXError copyAttributeValue(const ax::AXUIElementRef& element, std::string_view attribute,
                                   ax::Duration timeout, cf::TypeRef& value) override {
        Watch watch(*this);
        return inner_->copyAttributeValue(element, attribute, timeout, value);
    }
    ax::AXError setAttributeValue(const ax::AXUIElementRef& element, std::string_view attribute,
                                  const cf::TypeRef& value, ax::Duration timeout) override {
        Watch watch(*this);
        return inner_->setAttributeValue(element, attribute, value, timeout);
    }
    ax::AXError performAction(const ax::AXUIElementRef& element, std::string_view action,
                              ax::Duration timeout) override {
        Watch watch(*this);
        return inner_->performAction(element, action, timeout);
    }
    ax::AXError getPid(const ax::AXUIElementRef& element, ax::Duration timeout,
                       pid_t& pid) override {
        Watch watch(*this);
        return inner_->getPid(element, timeout, pid);
    }
    ax::AXError getWindow(const ax::AXUIElementRef& element, ax::Duration timeout,
                          cg::CGWindowID& window) override {
        Watch watch(*this);
        return inner_->getWindow(element, timeout, window);
    }
    ax::AXError createObserver(pid_t pid) override {
        Watch watch(*this);
        return inner_->createObserver(pid);
    }
    ax::AXError addNotification(const ax::AXObserverRef& observer,
                                const ax::AXUIElementRef& element, std::string_view notification,
                                void* refcon, ax::Duration timeout) override {
        Watch watch(*this);
        return inner_->addNotification(observer, element, notification, refcon, timeout);
    }
    ax::AXError removeNotification(const ax::AXObserverRef& observer,
                                   const ax::AXUIElementRef& element, std::string_view notification,
                                   ax::Duration timeout) override {
        Watch watch(*this);
        return inner_->removeNotification(observer, element, notification, timeout);
    }

    std::atomic<int> calls{0};
    std::atomic<int> offQueue{0};
    std::atomic<int> mostAtOnce{0};

  private:
    struct Watch {
        explicit Watch(WatchingBackend& backend) : backend(backend) {
            ++backend.calls;
            if (!vexilo::discoveryQueue().isCurrent()) ++backend.offQueue;
            const int now = ++backend.inFlight_;
            int most = backend.mostAtOnce.load();
            while (now > most && !backend.mostAtOnce.compare_exchange_weak(most, now)) {
            }
        }
        ~Watch() { --backend.inFlight_; }
        WatchingBackend& backend;
    };

    std::shared_ptr<ax::Backend> inner_;
    std::atomic<int> inFlight_{0};
};

class WindowDiscoveryThreadsTest : public testsupport::ThreadedDesktopFixture {
  protected:
    WindowDiscoveryThreadsTest() { ax::installBackend(watching); }
    ~WindowDiscoveryThreadsTest() override {
        runtime.shutdown();  // the watching backend wraps the World's: it goes after the threads
        ax::installBackend(nullptr);
    }

    std::shared_ptr<WatchingBackend> watching =
        std::make_shared<WatchingBackend>(ax::installedBackend());
    vexilo::WindowDiscovery discovery{std::make_shared<vexilo::WindowRepository>(), {}, {}};
};

TEST_F(WindowDiscoveryThreadsTest, ConcurrentDiscoveriesNeverOverlapTheirAccessibilityWork) {
    // Two are enough to overlap. Discoveries wait for one another on the accessibility queue, and
    // the library's discovery limit counts that wait: under the thread sanitizer on a busy
    // machine a fourth discovery could run out of time before it started.
    constexpr int kApplications = 2;
    std::vector<pid_t> pids;
    for (int i = 0; i < kApplications; ++i) {
        const pid_t pid = world.launchApp({.name = "App " + std::to_string(i)});
        world.openWindow(pid, {.title = "Front", .frame = cg::CGRectMake(40, 40, 800, 600)});
        world.openWindow(pid, {.title = "Back", .frame = cg::CGRectMake(90, 90, 700, 500)});
        world.openWindow(pid, {.title = "Docked", .minimized = true});
        // Each call takes real time, so that overlapping calls would be in flight together.
        world.setLatency(pid, 20us);
        pids.push_back(pid);
    }

    std::vector<rt::JoinHandle<vexilo::WindowDiscovery::Records>> handles;
    for (pid_t pid : pids) {
        handles.push_back(rt::spawn(
            rt::globalExecutor(),
            discovery.discover(
                platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
                    pid))));
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE("application " + std::to_string(i));
        const auto records = handles[i].waitFor(60s);
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), 3u);
        for (const auto& record : *records) EXPECT_EQ(record.ownerPID(), pids[i]);
    }

    EXPECT_GT(watching->calls.load(), 0);
    EXPECT_EQ(watching->offQueue.load(), 0);
    EXPECT_EQ(watching->mostAtOnce.load(), 1);
}

TEST_F(WindowDiscoveryThreadsTest, ShutdownEndsTheProbeOfASlowApplicationWithinOneCall) {
    // Every call takes 300 ms: the probe's 1,000 ids would hold the shutdown for five minutes.
    const pid_t pid = world.launchApp({.name = "Slow"});
    world.openWindow(pid, {.title = "Front", .frame = cg::CGRectMake(40, 40, 800, 600)});
    world.setLatency(pid, 300ms);

    // The probe holds at id 3 until the shutdown has begun, so the stop lands inside that id.
    std::atomic<int> idsTried{0};
    std::promise<void> reached;
    testsupport::RemoteTokenTap tap([&](std::uint64_t id) {
        ++idsTried;
        if (id != 3) return;
        reached.set_value();
        const auto guard = std::chrono::steady_clock::now() + 60s;
        while (!runtime.isShuttingDown() && std::chrono::steady_clock::now() < guard) {
            std::this_thread::yield();
        }
    });
    auto handle = rt::spawn(
        rt::globalExecutor(),
        discovery.discover(
            platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid)));
    ASSERT_EQ(reached.get_future().wait_for(60s), std::future_status::ready);

    auto shutdown = std::async(std::launch::async, [this] { runtime.shutdown(); });
    if (shutdown.wait_for(120s) != std::future_status::ready) {
        std::fprintf(stderr, "the runtime's shutdown waited for the probe\n");
        std::abort();
    }
    shutdown.get();
    EXPECT_EQ(idsTried.load(), 4);  // ids 0 to 3, none after the shutdown began
}

}  // namespace
