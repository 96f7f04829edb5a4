// The demo is a list of scenes. A scene is a name, the kind of time it runs on and a run that
// writes its text and pictures. Each scene runs on a fresh World built from the scenario, with
// the World's backends installed, a configuration directory of its own and a process of its own
// (the library's shared instances are process-wide), so no scene depends on what an earlier one
// did to the desktop, its settings or the library. A scene that needs virtual time (it
// rests the pointer for set times, or draws what the main thread shows) is only named when the
// demo runs on real threads. A scene that cannot show what it shows on the scenario's desktop
// (no Stage Manager strip, no grant, too small a display, no window of a group that answers or
// is accepted) is skipped with one line saying what the desktop lacks, and the demo goes on. A
// scene that finds the system wrong fails; the scenes after it still run.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ScenarioLoader.h"

namespace demo {

class TemporaryConfiguration;

enum class SceneTime {
    virtualOnly,    // on the deterministic scheduler only
    virtualOrReal,  // on the deterministic scheduler, or on real threads and the real clock
};

struct SceneContext {
    sim::World& world;  // fresh from the scenario, installed for the scene
    const sim::Scenario& scenario;
    const std::filesystem::path& out;
    bool realtime = false;  // on real threads (only for a scene of virtualOrReal)
};

struct SceneOutput {
    std::string text;
    // Why the scene could not finish (a picture that could not be written, a time bound passed,
    // the system found wrong): the scene failed.
    std::optional<std::string> error;
    // What the desktop lacks for the scene ("the desktop has no Stage Manager strip"): the scene
    // was skipped.
    std::optional<std::string> lacks{};
};

// The answer of a scene that cannot show its capability on the desktop it was given.
SceneOutput skipped(std::string lacks);

struct Scene {
    std::string name;
    SceneTime time = SceneTime::virtualOnly;
    std::function<SceneOutput(SceneContext&)> run;
    // A scenario of the scene's own, for a story the demo's scenario does not tell: the name of
    // a file in the demo's scenarios folder (demo/scenarios/ of the source tree, whatever
    // scenario the demo was given). Empty: the scene runs on the demo's scenario.
    std::string scenarioFile{};
    std::optional<sim::Scenario> ownScenario{};  // read by readOwnScenarios
    // What the scene needs of the desktop, checked on its fresh World before it runs: what is
    // missing, or nothing. Empty: the scene needs nothing in particular.
    std::function<std::optional<std::string>(const SceneContext&)> lacks{};
};

struct DemoReport {
    std::string text;                 // the scenes' texts, one blank line between two
    std::vector<std::string> failed;  // the names of the scenes that failed, in order
    std::size_t ran = 0, skipped = 0;
};

// Told as each scene starts (its name, its place and the number of scenes) and as it ends (its
// one-line result and its text), so that a person sees the demo's progress.
struct SceneProgress {
    std::function<void(const Scene&, std::size_t index, std::size_t count)> started;
    std::function<void(const Scene&, const SceneOutput&, const std::string& result)> ended;
};

// Reads and checks the scenario file of each scene that names one, before any scene runs; the
// first fault's message (the file and the JSON path), or nothing when all are good.
std::optional<std::string> readOwnScenarios(std::vector<Scene>& scenes);

// Runs the scenes in order, each on a fresh World of `scenario` (or of its own), every one of them
// whether or not an earlier one failed.
DemoReport runScenes(const std::vector<Scene>& scenes, const sim::Scenario& scenario,
                     const std::filesystem::path& out, bool realtime,
                     TemporaryConfiguration& configuration, const SceneProgress& progress = {});

// The demo's scenes, in the order they run; the script scene last, which runs only when the
// scenario has a script (without one it is skipped).
std::vector<Scene> demoScenes();

// Whether `name` names the scene: its name or its folder form ("Hover pipeline",
// "hover-pipeline"), in any case.
bool namesScene(const Scene& scene, std::string_view name);

}  // namespace demo
