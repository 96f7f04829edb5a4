/*
 * Checks how sim::loadScenario, sim::readScenario and sim::loadScenarioFile turn JSON text into a
 * sim::World, or into an error naming where the text went wrong. A good scenario must produce the
 * described processes, windows and displays, with defaults filled in and out-of-range window
 * geometry clamped. A bad one must load nothing and give one message: a JSON path starting at `$`,
 * then the fault, with a line and column for syntax and numeric overflow faults. When loading from
 * a file, the file's path is put in front of that message once. Table-driven tests run each case
 * in turn and compare the whole message string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/ScenarioLoader.h"

namespace {

using platform::appkit::NSApplicationActivationPolicyAccessory;
using platform::appkit::NSApplicationActivationPolicyRegular;
using namespace std::chrono_literals;

TEST(ScenarioLoader, BuildsTheApplicationsAndWindowsItDescribes) {
    // Covers explicit and default values side by side: Notes gives no pid, the dialog has a null
    // title and one button turned off, and "Huge" uses coordinates far beyond any screen.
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
    // `loaded` holds a pointer-like owner of the World, hence the double dereference.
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
    // "frontmost" names an application by name, and the loader resolves it to that application's
    // pid; here it is Notes, which was given no pid of its own.
    EXPECT_EQ(world.frontmost(), processes[1].pid);

    ASSERT_EQ(mail.windows.size(), 3u);
    // The first listed window is the frontmost, and its explicit "id" 9001 is used as its window
    // number.
    EXPECT_EQ(mail.windows[0], 9001u);  // listed front to back
    auto inbox = world.window(9001);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->title, "Inbox");
    EXPECT_EQ(inbox->frame, platform::cg::CGRectMake(10, 20, 800, 600));
    // Inbox is main because it is the first window that is not minimised; the dialog, which is
    // minimised, could not take it.
    EXPECT_TRUE(inbox->main);  // the first window that is not minimised

    auto dialog = world.window(mail.windows[1]);
    EXPECT_EQ(dialog->title, std::nullopt);
    EXPECT_EQ(dialog->subrole, "AXDialog");
    EXPECT_TRUE(dialog->minimized);
    // Only the close button is turned off; the other buttons keep their default and still get
    // element ids.
    EXPECT_FALSE(dialog->closeButtonID);
    EXPECT_TRUE(dialog->zoomButtonID);

    auto huge = world.window(mail.windows[2]);
    // Each coordinate and size is clamped to within 1000000: -1e300 becomes -1e6, 5e6 becomes 1e6,
    // 1e300 becomes 1e6, and 0 stays 0.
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
        {"number beyond a double", R"({"displays": [{"frame": [0, 0, 1e400, 5]}]})",
         "$.displays[0].frame[2]: a number beyond the range of a double (line 1, column 32)"},
        {"number beyond a double as a member",
         "{\"applications\": [{\"name\": \"A\",\n  \"latencyMs\": -1e400}]}",
         "$.applications[0].latencyMs: a number beyond the range of a double (line 2, column 16)"},
        {"number beyond a double as the whole file", "1e400",
         "$: a number beyond the range of a double (line 1, column 1)"},
        {"display of no size", R"({"displays": [{"frame": [0, 0, 0, 0]}]})",
         "$.displays[0].frame: expected a display of 1 to 16384 points a side"},
        {"display under a point", R"({"displays": [{"frame": [0, 0, 1512, 982]},
                                                 {"frame": [0, 0, 0.5, 0.5]}]})",
         "$.displays[1].frame: expected a display of 1 to 16384 points a side"},
        {"display too large to draw", R"({"displays": [{"frame": [0, 0, 1e6, 1e6]}]})",
         "$.displays[0].frame: expected a display of 1 to 16384 points a side"},
        {"display just too large", R"({"displays": [{"frame": [0, 0, 16385, 900]}]})",
         "$.displays[0].frame: expected a display of 1 to 16384 points a side"},
        {"display off the coordinate range", R"({"displays": [{"frame": [-2e6, 0, 1512, 982]}]})",
         "$.displays[0].frame: expected a display within 1000000 points of the origin"},
        {"display reaching past the coordinate range",
         R"({"displays": [{"frame": [0, 999000, 1512, 1200]}]})",
         "$.displays[0].frame: expected a display within 1000000 points of the origin"},
    };
    // SCOPED_TRACE labels each failure with the case name; ASSERT_FALSE ends the whole test at the
    // first case that loads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = sim::loadScenario(c.json);
        ASSERT_FALSE(loaded);
        // The whole message is compared, so the path, the wording and any line and column must all
        // match exactly.
        EXPECT_EQ(loaded.error().message, c.message);
    }
}

// A script is read whole with its scenario; a bad step names its index and the field at fault.
TEST(ScenarioLoader, ABadScriptStepNamesItsIndexAndField) {
    struct Case {
        const char* name;
        const char* steps;
        const char* message;
    };
    // The eleven step kinds listed in the "two steps in one" message are the only keys a step may
    // use. Each step holds exactly one of them, and that key appears in the error path when its
    // value is bad. Waits and rests run from 0 to 3600 seconds, so 3601 fails. Snapshot names may
    // not contain a folder or any character outside the listed set, and must end in ".png".
    const Case cases[] = {
        {"not a list", R"({"move": [1, 2]})", "$.script: expected a list of steps"},
        {"unknown step", R"([{"move": [1, 2]}, {"jump": 3}])", "$.script[1].jump: unknown step"},
        {"two steps in one", R"([{"move": [1, 2], "wait": 1}])",
         "$.script[0]: expected an object with one step: move, rest, click, swipe, type, key, "
         "grant, revoke, setting, snapshot or wait"},
        {"move of one number", R"([{"move": [1]}])", "$.script[0].move: expected [x, y]"},
        {"rest without a place", R"([{"rest": {"seconds": 1}}])", "$.script[0].rest.at: missing"},
        {"negative rest", R"([{"rest": {"at": [1, 2], "seconds": -0.5}}])",
         "$.script[0].rest.seconds: expected seconds (a number from 0 to 3600)"},
        {"wait over an hour", R"([{"wait": 3601}])",
         "$.script[0].wait: expected seconds (a number from 0 to 3600)"},
        {"click with an unknown key", R"([{"click": {"at": [1, 2], "times": 2}}])",
         "$.script[0].click.times: unknown key"},
        {"click with an unknown button", R"([{"click": {"at": [1, 2], "button": "middle"}}])",
         "$.script[0].click.button: expected \"left\", \"right\" or \"other\""},
        {"swipe sideways", R"([{"swipe": {"at": [1, 2], "direction": "left", "distance": 50}}])",
         "$.script[0].swipe.direction: expected \"up\" or \"down\""},
        {"swipe of no distance", R"([{"swipe": {"at": [1, 2], "direction": "up", "distance": 0}}])",
         "$.script[0].swipe.distance: expected points (a number from 1 to 10000)"},
        {"nothing to type", R"([{"type": ""}])", "$.script[0].type: expected the text to type"},
        {"unknown key", R"([{"key": "F13"}])",
         "$.script[0].key: expected \"Return\", \"Tab\" or \"Escape\""},
        {"unknown modifier", R"([{"key": {"name": "Tab", "modifiers": ["shift", "hyper"]}}])",
         "$.script[0].key.modifiers[1]: expected \"shift\", \"control\", \"option\" or "
         "\"command\""},
        {"unknown permission", R"([{"grant": "camera"}])",
         "$.script[0].grant: expected \"accessibility\" or \"screenCapture\""},
        {"setting of a list", R"([{"setting": {"domain": "d", "key": "k", "value": [1]}}])",
         "$.script[0].setting.value: expected true, false, a number, a string or null"},
        {"setting without a domain", R"([{"setting": {"domain": "", "key": "k", "value": 1}}])",
         "$.script[0].setting.domain: expected a domain name"},
        {"snapshot outside its folder", R"([{"snapshot": "../desktop.png"}])",
         "$.script[0].snapshot: expected a file name ending in \".png\" (letters, digits, \".\", "
         "\"-\" and \"_\")"},
        {"snapshot in a folder", R"([{"snapshot": "a/b.png"}])",
         "$.script[0].snapshot: expected a file name ending in \".png\" (letters, digits, \".\", "
         "\"-\" and \"_\")"},
        {"snapshot of another kind", R"([{"snapshot": "desktop.jpg"}])",
         "$.script[0].snapshot: expected a file name ending in \".png\" (letters, digits, \".\", "
         "\"-\" and \"_\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is wrapped as the value of "script" in an otherwise empty scenario, so every
        // path in the messages begins at `$.script`.
        auto read = sim::readScenario(std::string(R"({"script": )") + c.steps + "}");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, c.message);
    }
}

TEST(ScenarioLoader, TheDemoDesktopLoads) {
    // The macro is joined to the string literal at compile time, so it must expand to a string
    // literal.
    auto loaded = sim::loadScenarioFile(VISTREL_SOURCE_DIR "/demo/scenarios/desktop.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    const auto processes = (*loaded)->processes();
    // `bundleID` is an optional string, so the value searched for is wrapped in an optional to
    // compare equal with it.
    const auto finder = std::ranges::find(processes, std::optional<std::string>("com.apple.finder"),
                                          &sim::ProcessState::bundleID);
    ASSERT_NE(finder, processes.end());
    EXPECT_EQ(finder->windows.size(), 1u);
    // Only checks that the demo names a frontmost application, not which one.
    EXPECT_TRUE((*loaded)->frontmost());
}

// Both boundaries are inclusive: a side of 1 and a side of 16384 load, and an x of exactly -1e6 is
// inside the coordinate range.
TEST(ScenarioLoader, DisplaysAtTheEdgesOfTheirRangeLoad) {
    auto loaded = sim::loadScenario(R"({"displays": [{"frame": [0, 0, 1, 16384]},
                                                      {"frame": [-1e6, 0, 1512, 982]}]})");
    ASSERT_TRUE(loaded) << loaded.error().message;
    const auto displays = (*loaded)->displays().all();
    ASSERT_EQ(displays.size(), 2u);
    // The display on the range's edge is kept exactly as written, not clamped or moved.
    EXPECT_EQ(displays[1].frame, platform::cg::CGRectMake(-1e6, 0, 1512, 982));
}

TEST(ScenarioLoader, AFaultInAFileNamesTheFileOnce) {
    // Placed under the test framework's temporary folder, so the file does not land in the source
    // tree.
    const auto path = std::filesystem::path(::testing::TempDir()) / "scenario-fault.json";
    // The temporary stream is flushed and closed at the end of this statement, before the loader
    // opens the file.
    std::ofstream(path) << R"({"applications": [{"name": 3}]})";
    auto loaded = sim::loadScenarioFile(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message,
              path.string() + ": $.applications[0].name: expected a string");
}

TEST(ScenarioLoader, AnUnreadableFileIsAnErrorNamingIt) {
    // A path that cannot be opened yields a message with the path, not a JSON fault.
    auto loaded = sim::loadScenarioFile("/nonexistent/scenario.json");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, "/nonexistent/scenario.json: cannot be read");
}

}  // namespace

namespace {

TEST(ScenarioLoader, ANumberTooLargeForADoubleIsAnErrorNotACrash) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Number overflow is reported at the column where the number starts: column 46 in the first
    // case and column 26, at the minus sign, in the second. An exponent with this many digits must
    // also be reported as out of range rather than stopping the test run.
    const Case cases[] = {
        {R"({"applications": [{"name": "A", "latencyMs": 1e400}]})",
         "$.applications[0].latencyMs: a number beyond the range of a double (line 1, column 46)"},
        {R"({"displays": [{"frame": [-1e3072036854775808, 0, 1, 1]}]})",
         "$.displays[0].frame[0]: a number beyond the range of a double (line 1, column 26)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto loaded = sim::loadScenario(c.text);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, c.error);
    }
}

}  // namespace
