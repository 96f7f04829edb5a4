// The simulated machine's journal as short lines ("area call [element] [name]"), the form the
// tests compare, without the workspace's look-ups of a process and the framework loader's
// calls, which every operation makes and no test asserts.
#pragma once

#include <string>
#include <vector>

#include "sim/World.h"

namespace testsupport {

inline std::vector<std::string> journalLines(const sim::World& world) {
    std::vector<std::string> out;
    for (const auto& e : world.journal()) {
        if (e.call == "NSRunningApplication" || e.call == "dlopen" || e.call == "dlsym") continue;
        std::string line = e.area + " " + e.call;
        if (!e.element.empty()) line += " " + e.element;
        if (!e.name.empty()) line += " " + e.name;
        out.push_back(line);
    }
    return out;
}

}  // namespace testsupport
