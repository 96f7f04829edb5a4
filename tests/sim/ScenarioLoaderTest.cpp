#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/ScenarioLoader.h"

namespace {

using platform::appkit::NSApplicationActivationPolicyAccessory;
using platform::appkit::NSApplicationActivationPolicyRegular;
using namespace std::chrono_literals;

TEST(ScenarioLoader, BuildsTheApplicationsAndWindowsItDescribes) {
    auto loaded = sim::loadScenario(R"({
      "frontmost": "Notes",
      "applications": [
        { "name": "Mail", "bundleID": "com.example.mail", "pid": 501, "hidden": true,
          "latencyMs": 250,
          "windows": [
            { "title": "Inbox", "position": [10, 20], "size": [800, 600], "id": 9001 },
            { "title": null, "subrole": "AXDialog", "minimized": true, "closeButton": false },
            { "title": "Huge", "position": [-1e300, 5e6], "size": [1e300, 0] } ] },
        { "name": "Notes", "policy": "accessory", "hung": true } ] })");
    ASSERT_TRUE(loaded) << loaded.error().message;
    sim::World& world = **loaded;

    const auto processes = world.processes();
    ASSERT_EQ(processes.size(), 2u);
    const sim::ProcessState& mail = processes[0];
    EXPECT_EQ(mail.pid, 501);
    EXPECT_EQ(mail.name, "Mail");
    EXPECT_EQ(mail.bundleID, "com.example.mail");
    EXPECT_EQ(mail.policy, NSApplicationActivationPolicyRegular);
    EXPECT_TRUE(mail.hidden);
    EXPECT_EQ(mail.latency, 250ms);
    EXPECT_EQ(processes[1].policy, NSApplicationActivationPolicyAccessory);
    EXPECT_TRUE(processes[1].hung);
    EXPECT_EQ(world.frontmost(), processes[1].pid);

    ASSERT_EQ(mail.windows.size(), 3u);
    EXPECT_EQ(mail.windows[0], 9001u);  // listed front to back
    auto inbox = world.window(9001);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->title, "Inbox");
    EXPECT_EQ(inbox->frame, platform::cg::CGRectMake(10, 20, 800, 600));
    EXPECT_TRUE(inbox->main);  // the first window that is not minimised

    auto dialog = world.window(mail.windows[1]);
    EXPECT_EQ(dialog->title, std::nullopt);
    EXPECT_EQ(dialog->subrole, "AXDialog");
    EXPECT_TRUE(dialog->minimized);
    EXPECT_FALSE(dialog->closeButtonID);
    EXPECT_TRUE(dialog->zoomButtonID);

    auto huge = world.window(mail.windows[2]);
    EXPECT_EQ(huge->frame, platform::cg::CGRectMake(-1e6, 1e6, 1e6, 0));  // clamped
}

TEST(ScenarioLoader, AFaultyScenarioLoadsNothingAndNamesThePathOfTheFault) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"bad JSON", R"({"applications": [)", "$: not valid JSON (line 1, column 19)"},
        {"bad JSON on a later line", "{\n  \"applications\": [,]\n}",
         "$: not valid JSON (line 2, column 20)"},
        {"not an object", "[]", "$: expected an object"},
        {"missing name", R"({"applications": [{}]})", "$.applications[0].name: missing"},
        {"name of another type", R"({"applications": [{"name": 3}]})",
         "$.applications[0].name: expected a string"},
        {"unknown key", R"({"applications": [{"name": "A", "windowz": []}]})",
         "$.applications[0].windowz: unknown key"},
        {"size of one number",
         R"({"applications": [{"name": "A"}, {"name": "B"}, {"name": "C",
             "windows": [{"size": [5]}]}]})",
         "$.applications[2].windows[0].size: expected [w, h]"},
        {"size with a string",
         R"({"applications": [{"name": "A", "windows": [{"size": [5, "6"]}]}]})",
         "$.applications[0].windows[0].size: expected [w, h]"},
        {"negative size", R"({"applications": [{"name": "A", "windows": [{"size": [5, -1]}]}]})",
         "$.applications[0].windows[0].size: expected [w, h] with w, h >= 0"},
        {"flag of another type",
         R"({"applications": [{"name": "A", "windows": [{"minimized": 1}]}]})",
         "$.applications[0].windows[0].minimized: expected true or false"},
        {"fractional pid", R"({"applications": [{"name": "A", "pid": 4.5}]})",
         "$.applications[0].pid: expected a process id (a whole number from 1 to 2147483647)"},
        {"pid out of range", R"({"applications": [{"name": "A", "pid": 3000000000}]})",
         "$.applications[0].pid: expected a process id (a whole number from 1 to 2147483647)"},
        {"window number 0", R"({"applications": [{"name": "A", "windows": [{"id": 0}]}]})",
         "$.applications[0].windows[0].id: expected a window number (a whole number from 1 to "
         "4294967295)"},
        {"unknown policy", R"({"applications": [{"name": "A", "policy": "agent"}]})",
         "$.applications[0].policy: expected \"regular\", \"accessory\" or \"prohibited\""},
        {"negative latency", R"({"applications": [{"name": "A", "latencyMs": -1}]})",
         "$.applications[0].latencyMs: expected milliseconds (a number >= 0)"},
        {"pid used twice",
         R"({"applications": [{"name": "A", "pid": 7}, {"name": "B", "pid": 7}]})",
         "$.applications[1].pid: process id 7 is used twice"},
        {"window number used twice",
         R"({"applications": [{"name": "A", "windows": [{"id": 5}]},
                              {"name": "B", "windows": [{"id": 5}]}]})",
         "$.applications[1].windows[0].id: window number 5 is used twice"},
        {"unknown frontmost", R"({"frontmost": "Mail", "applications": [{"name": "A"}]})",
         "$.frontmost: no application \"Mail\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = sim::loadScenario(c.json);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, c.message);
    }
}

TEST(ScenarioLoader, TheDemoDesktopLoads) {
    auto loaded = sim::loadScenarioFile(VISTREL_SOURCE_DIR "/demo/scenarios/desktop.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    const auto processes = (*loaded)->processes();
    const auto finder = std::ranges::find(processes, std::optional<std::string>("com.apple.finder"),
                                          &sim::ProcessState::bundleID);
    ASSERT_NE(finder, processes.end());
    EXPECT_EQ(finder->windows.size(), 1u);
    EXPECT_TRUE((*loaded)->frontmost());
}

TEST(ScenarioLoader, AnUnreadableFileIsAnErrorNamingIt) {
    auto loaded = sim::loadScenarioFile("/nonexistent/scenario.json");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, "/nonexistent/scenario.json: cannot be read");
}

}  // namespace

namespace {

TEST(ScenarioLoader, ANumberTooLargeForADoubleIsAnErrorNotACrash) {
    for (const char* text : {R"({"applications": [{"name": "A", "latencyMs": 1e400}]})",
                             R"({"displays": [{"frame": [-1e3072036854775808, 0, 1, 1]}]})"}) {
        SCOPED_TRACE(text);
        auto loaded = sim::loadScenario(text);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, "$: not valid JSON (a number out of range)");
    }
}

}  // namespace
