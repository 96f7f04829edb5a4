// The script runner: a scenario's script played through the machine's verbs on the virtual
// clock, each step a line of the timeline; input steps reach the machine's input dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/Installation.h"
#include "sim/ScenarioLoader.h"
#include "sim/input/Input.h"
#include "sim/script/ScriptRunner.h"

namespace sim::script {
namespace {

using namespace std::chrono_literals;

class ScriptRunnerTest : public ::testing::Test {
  protected:
    // The scenario's World, installed, and its script played on the test's clock.
    ScriptRun play(const std::string& json) {
        auto scenario = readScenario(json);
        EXPECT_TRUE(scenario) << scenario.error().message;
        world = scenario->build();
        installed = world->install();
        const ScriptHost host{[this](std::chrono::nanoseconds d) {
                                  if (d > 0ns) {
                                      runtime.advance(d);
                                  } else {
                                      runtime.runUntilIdle();
                                  }
                              },
                              snapshots};
        return playScript(*world, scenario->script(), host);
    }

    ~ScriptRunnerTest() override {
        installed.uninstall();
        std::error_code error;
        std::filesystem::remove_all(snapshots, error);
    }

    platform::runtime::DeterministicRuntime runtime;
    std::unique_ptr<World> world;
    Installation installed;
    std::filesystem::path snapshots =
        std::filesystem::path(::testing::TempDir()) /
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(ScriptRunnerTest, PlaysEachStepThroughTheMachineOnTheVirtualClock) {
    const auto start = runtime.now();
    const auto run = play(R"({
      "applications": [{"name": "Mail", "windows": [{"title": "Inbox"}]}],
      "script": [
        {"move": [700, 500]},
        {"rest": {"at": [95, 146], "seconds": 0.6}},
        {"revoke": "screenCapture"},
        {"setting": {"domain": "com.apple.WindowManager", "key": "GloballyEnabled",
                     "value": true}},
        {"setting": {"domain": "com.example.other", "key": "Volume", "value": 3}},
        {"wait": 0.25},
        {"grant": "screenCapture"},
        {"revoke": "accessibility"},
        {"snapshot": "after.png"} ] })");
    ASSERT_FALSE(run.error) << *run.error;
    const std::vector<std::string> lines = {
        "+0.000 s  move to (700, 500)",
        "+0.000 s  rest at (95, 146) for 0.600 s",
        "+0.600 s  revoke screen recording",
        "+0.600 s  setting com.apple.WindowManager GloballyEnabled true",
        "+0.600 s  setting com.example.other Volume set",
        "+0.600 s  wait 0.250 s",
        "+0.850 s  grant screen recording",
        "+0.850 s  revoke accessibility",
        "+0.850 s  snapshot after.png",
    };
    EXPECT_EQ(run.lines, lines);
    EXPECT_EQ(runtime.now() - start, 850ms);
    EXPECT_EQ(world->input().pointer(), (platform::cg::CGPoint{95, 146}));
    EXPECT_TRUE(world->permissions().screenCaptureGranted());
    EXPECT_FALSE(world->permissions().accessibilityEnabled());
    EXPECT_TRUE(world->stageManager().enabled()) << "the window manager follows its switch";
    EXPECT_TRUE(std::filesystem::is_regular_file(snapshots / "after.png"));
}

// Clicks, swipes, typing and keys are played as the machine's own events, each taking the time
// its events are apart; the steps after them are played too.
TEST_F(ScriptRunnerTest, InputStepsArePlayedThroughTheMachinesDispatcher) {
    struct Case {
        const char* name;
        const char* step;
        int events;  // after the first move's one
        std::chrono::nanoseconds takes;
    };
    const Case cases[] = {
        {"click", R"({"click": {"at": [10, 10]}})", 3, 0ns},  // move, down, up
        // A move, then began, four changes and ended, 16 ms apart.
        {"swipe", R"({"swipe": {"at": [10, 10], "direction": "down", "distance": 80}})", 7, 96ms},
        {"type", R"({"type": "hé"})", 4, 0ns},  // a key down and up per character
        {"key", R"({"key": "Escape"})", 2, 0ns},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = runtime.now();
        const auto run = play(std::string(R"({"script": [{"move": [5, 5]}, )") + c.step +
                              R"(, {"wait": 1}, {"revoke": "screenCapture"}]})");
        ASSERT_FALSE(run.error) << *run.error;
        EXPECT_EQ(run.lines.size(), 4u);
        EXPECT_EQ(world->input().eventsPosted(), 1 + c.events);
        EXPECT_EQ(runtime.now() - start, c.takes + 1s);
        EXPECT_FALSE(world->permissions().screenCaptureGranted());
        installed.uninstall();
    }
}

}  // namespace
}  // namespace sim::script
