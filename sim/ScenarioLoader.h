// Builds a World from a scenario file (JSON), for the demo and for tests that prefer data to
// code. A scenario either loads whole or not at all: the error names the JSON path of the first
// fault ("$.applications[2].windows[0].size: expected [w, h]").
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
//             "spaces": [1], "ghost": false, "listedInAXWindows": true } ] } ] }
// A window's "spaces" must name Spaces of the scenario; alpha is clamped to [0, 1]; layers and
// levels are whole numbers in their range.
// Numbers: coordinates are clamped to +-1e6 points, sizes must be >= 0 and are clamped to 1e6;
// latencies are clamped to one hour; ids must be whole numbers in their range (pids 1 to
// 2^31-1, window numbers 1 to 2^32-1). A "title" or "subrole" of null means "no value".
// Without a window marked main, the first listed window that is not minimised is main.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sim/World.h"

namespace sim {

struct ScenarioError {
    std::string message;  // "<JSON path>: <what was expected>"
};

std::expected<std::unique_ptr<World>, ScenarioError> loadScenario(std::string_view json);
// The file's text through loadScenario; an unreadable file is an error naming the path.
std::expected<std::unique_ptr<World>, ScenarioError> loadScenarioFile(
    const std::filesystem::path& path);

}  // namespace sim
