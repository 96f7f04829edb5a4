// The application at rest: launched through its entry with both grants, the library's first scan
// done and the pointer still, it wakes only for its permission poll: a pass every 4 s (a 1-s
// sleep, the pass, 3 s more), each checking both grants once (the Screen Recording preflight,
// then Accessibility): 15 passes a virtual minute, 900 a virtual hour. No other timer runs. Each
// time the main loop is about to wait again, at most once a second, the library's process
// watcher counts the running applications (it compares the lists only when the count moved):
// once after each of the poll's two wake-ups. No other platform call is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/VistrelApp.h"
#include "platform/appkit/NSApplication.h"
#include "sim/application/Application.h"
#include "tests/app/shell/StripDesktop.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace rt = platform::runtime;
using namespace std::chrono_literals;

// The journal's entries from `from` on, as "area call name".
std::vector<std::string> callsSince(const sim::World& world, std::size_t from) {
    std::vector<std::string> calls;
    const auto journal = world.journal();
    for (std::size_t i = from; i < journal.size(); ++i) {
        const auto& e = journal[i];
        calls.push_back(e.area + " " + e.call + (e.name.empty() ? "" : " " + e.name));
    }
    return calls;
}

const std::string kPreflight = "cg CGPreflightScreenCaptureAccess";
const std::string kTrustCheck = "ax AXIsProcessTrusted";
const std::string kProcessCount = "appkit runningApplications";

class IdleTest : public testsupport::DesktopFixture {
  protected:
    IdleTest() {
        world.setOwnApplication(own);
        runtime.runUntilIdle();
    }

    // Runs the application through its entry; `atRest` runs once the first scan is done and
    // nothing moves, then the application is quit.
    void whileAtRest(const std::function<void()>& atRest) {
        world.application().setPersonAtTheMachine([&] {
            runtime.advance(10s);  // the launch, the library's first scan and its captures
            atRest();
            platform::appkit::NSApplication::shared().terminate();
        });
        vistrel::VistrelApp::main();
    }

    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    testsupport::StripDesktop desktop{world};
};

TEST_F(IdleTest, AMinuteAtRestIsFifteenPassesCheckingBothGrantsAndTheProcessCounts) {
    std::vector<std::string> calls;
    whileAtRest([&] {
        const std::size_t from = world.journal().size();
        runtime.advance(1min);
        calls = callsSince(world, from);
    });

    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ++counts[calls[i]];
        // A pass checks Screen Recording, then Accessibility.
        if (calls[i] == kPreflight) {
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1], kTrustCheck);
        }
    }
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {kPreflight, 15}, {kTrustCheck, 15}, {kProcessCount, 30}}));
}

// An hour, woken at each deadline of the runtime: every wake-up is the end of one of the poll's
// two sleeps; after the 1-s sleep the pass makes the two checks, after the 3-s sleep only the
// process count runs; the main thread does the same work each pass, and nothing piles up.
TEST_F(IdleTest, AnHourAtRestWakesOnlyForThePermissionPoll) {
    struct Wake {
        rt::Duration since;
        std::vector<std::string> calls;
        int mainJobs = 0;
    };
    std::vector<Wake> wakes;
    std::size_t queuedAtStart = 0;
    std::size_t queuedAtMost = 0;
    whileAtRest([&] {
        int mainJobs = 0;
        runtime.observeMainJobs([&](std::chrono::nanoseconds) { ++mainJobs; });
        const auto start = runtime.now();
        queuedAtStart = runtime.queuedJobs();
        while (true) {
            const auto deadline = runtime.nextDeadline();
            if (!deadline || *deadline > start + 1h) break;
            const std::size_t from = world.journal().size();
            mainJobs = 0;
            runtime.advanceTo(*deadline);
            runtime.runUntilIdle();
            wakes.push_back({runtime.now() - start, callsSince(world, from), mainJobs});
            queuedAtMost = std::max(queuedAtMost, runtime.queuedJobs());
        }
        runtime.advanceTo(start + 1h);
        runtime.observeMainJobs({});
    });

    ASSERT_FALSE(wakes.empty());
    int passes = 0;
    std::map<int, int> jobsPerPass;  // main jobs of a pass -> how many passes took that many
    std::optional<rt::Duration> lastPass;
    for (const auto& wake : wakes) {
        SCOPED_TRACE(std::chrono::duration<double>(wake.since).count());
        if (wake.calls == std::vector<std::string>{kProcessCount}) {
            // The end of the 3-s sleep after a pass.
            if (lastPass) {
                EXPECT_EQ(wake.since - *lastPass, 3s);
            }
            continue;
        }
        EXPECT_EQ(wake.calls, (std::vector<std::string>{kPreflight, kTrustCheck, kProcessCount}));
        if (lastPass) {
            EXPECT_EQ(wake.since - *lastPass, 4s);
        }
        lastPass = wake.since;
        ++passes;
        ++jobsPerPass[wake.mainJobs];
    }
    EXPECT_EQ(passes, 900);
    EXPECT_EQ(wakes.size(), 1800u) << "two sleeps a pass, no other timer";
    EXPECT_EQ(jobsPerPass.size(), 1u) << "the same work each pass";
    EXPECT_EQ(queuedAtMost, queuedAtStart) << "nothing piles up";
}

}  // namespace
