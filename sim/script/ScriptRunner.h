// Plays a script (Script.h) on the simulated machine through the World's verbs, one step after
// the other on the virtual clock: a move posts a mouse-moved event, a rest moves the pointer and
// lets the time pass, grants and revocations change the machine's permissions, a setting changes
// another application's preference (the window manager's "GloballyEnabled" switches Stage
// Manager), a snapshot draws the desktop as it is into the snapshot folder, a wait lets time
// pass; clicks, swipes, typing and keys go through the input of ScriptInput.h. Each step played
// is a line of the run's timeline; the first step that cannot be played ends the run with the
// reason, and the steps after it are not played.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/script/Script.h"

namespace sim {
class World;
}

namespace sim::script {

struct ScriptHost {
    // Lets virtual time pass, running what falls due; zero runs what is due now.
    std::function<void(std::chrono::nanoseconds)> wait;
    std::filesystem::path snapshots;  // where snapshot steps write their pictures
};

struct ScriptRun {
    // "+0.600 s  rest at (95, 146) for 0.600 s", the time since the run began.
    std::vector<std::string> lines;
    // "step 3 (click): …" when a step could not be played.
    std::optional<std::string> error;
};

ScriptRun playScript(World& world, const Script& script, const ScriptHost& host);

// The step's name as the scenario file writes it ("move", "rest", …).
const char* stepName(const Step& step);

}  // namespace sim::script
