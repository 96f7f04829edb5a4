// Reads a scenario file's "script": a list of steps, each an object with one key that names
// the step ({"move": [x, y]}, {"rest": {"at": [x, y], "seconds": 0.6}}, …; the forms are listed
// in ScenarioLoader.h). Every step is checked before the list is answered; a fault throws the
// scenario reader's Failure with the JSON path of the step's field ("$.script[2].rest.seconds").
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/script/Script.h"

namespace sim::script {

// `steps` is the value of the "script" key, found at `path`.
Script readScript(const nlohmann::json& steps, const std::string& path);

}  // namespace sim::script
