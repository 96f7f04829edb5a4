// Builds Worlds from a scenario file (JSON), for the demo and for tests that prefer data to
// code. A scenario is read and checked whole before anything is built from it: the error names
// the JSON path of the first fault ("$.applications[2].windows[0].size: expected [w, h]"), and
// one read scenario builds any number of fresh, identical Worlds.
//
// Format (every key but "name" and a Space's "id" optional; unknown keys are errors):
//   { "accessibilityEnabled": true,
//     "grants": { "accessibility": true, "screenCapture": true },  // accessibility: the switch
//     "frontmost": "<bundle id or name of an application>",
//     "spaces": [ { "id": 2, "onScreen": false } ],   // Space 1, on screen, always exists
//     "displays": [ { "frame": [x, y, w, h] } ],  // numbered from 1, the first is the main
//                                                 // one; without: one 1512 x 982 at the origin
//     "applications": [
//       { "name": "Mail", "bundleID": "com.example.mail", "pid": 501,
//         "policy": "regular" | "accessory" | "prohibited", "hidden": false,
//         "hung": false, "latencyMs": 0, "colour": "#3366cc", "icon": true,
//         "windows": [   // front to back
//           { "title": "Inbox", "position": [x, y], "size": [w, h], "id": 1234,
//             "role": "AXWindow", "subrole": "AXStandardWindow",
//             "minimized": false, "fullScreen": false, "main": false,
//             "closeButton": true, "minimizeButton": true, "zoomButton": true,
//             "zoomedFrame": [x, y, w, h],
//             "serverTitle": "Inbox", "layer": 0, "alpha": 1.0, "level": 0,
//             "spaces": [1], "ghost": false, "listedInAXWindows": true } ] } ],
//     "script": [   // a person's actions, played in order (sim/script/Script.h)
//       { "move": [x, y] },
//       { "rest": { "at": [x, y], "seconds": 0.6 } },
//       { "click": { "at": [x, y], "button": "left" | "right" | "other" } },
//       { "swipe": { "at": [x, y], "direction": "up" | "down", "distance": 120 } },
//       { "type": "text" },
//       { "key": "Return" | "Tab" | "Escape" },   // or { "name": "Tab", "modifiers": ["shift"] }
//       { "grant": "accessibility" | "screenCapture" }, { "revoke": "screenCapture" },
//       { "setting": { "domain": "com.apple.WindowManager", "key": "GloballyEnabled",
//                      "value": true } },   // true, false, a number, a string; null removes
//       { "snapshot": "name.png" },           // a plain file name
//       { "wait": 0.5 } ] }                    // seconds, 0 to 3600 (as a rest's)
// A window's "spaces" must name Spaces of the scenario; alpha is clamped to [0, 1]; layers and
// levels are whole numbers in their range.
// Numbers: a number beyond a double is an error at its path; coordinates are clamped to +-1e6
// points, sizes must be >= 0 and are clamped to 1e6; latencies are clamped to one hour; ids must
// be whole numbers in their range (pids 1 to 2^31-1, window numbers 1 to 2^32-1). A display is
// 1 to 16,384 points a side and lies whole within +-1e6 points of the origin. A "title" or
// "subrole" of null means "no value".
// Without a window marked main, the first listed window that is not minimised is main.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sim/World.h"
#include "sim/script/Script.h"

namespace sim {

struct ScenarioError {
    std::string message;  // "<JSON path>: <what was expected>"
};

struct ScenarioDescription;

// A scenario read and checked whole; copies share the description.
class Scenario {
  public:
    explicit Scenario(std::shared_ptr<const ScenarioDescription> description);
    // A fresh World as the scenario describes it.
    std::unique_ptr<World> build() const;
    const script::Script& script() const;

  private:
    std::shared_ptr<const ScenarioDescription> description_;
};

std::expected<Scenario, ScenarioError> readScenario(std::string_view json);
// The file's text through readScenario; the message of every fault starts with the path once
// ("demo/x.json: $.displays[0].frame: …"), and an unreadable file is an error naming it.
std::expected<Scenario, ScenarioError> readScenarioFile(const std::filesystem::path& path);

// readScenario and readScenarioFile, built into a World.
std::expected<std::unique_ptr<World>, ScenarioError> loadScenario(std::string_view json);
std::expected<std::unique_ptr<World>, ScenarioError> loadScenarioFile(
    const std::filesystem::path& path);

}  // namespace sim
