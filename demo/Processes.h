// The demo's scripts name the scenario's applications: the process of a running application by
// its name.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "sim/World.h"

namespace demo {

inline std::optional<pid_t> pidNamed(const sim::World& world, const std::string& name) {
    for (const auto& p : world.processes()) {
        if (p.name == name) return p.pid;
    }
    return std::nullopt;
}

}  // namespace demo
