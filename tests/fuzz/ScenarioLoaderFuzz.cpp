// Scenario files are written by hand and passed on the command line: any text must load into a
// World that keeps the format's bounds, or give an error naming the JSON path of the fault, and
// never crash, hang or throw.
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "sim/ScenarioLoader.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using fuzzing::require;

bool within(double value, double bound) { return std::isfinite(value) && std::abs(value) <= bound; }

void checkWorld(const sim::World& world) {
    std::set<pid_t> pids;
    for (const sim::ProcessState& process : world.processes()) {
        require(process.pid > 0, "a process id is positive");
        require(pids.insert(process.pid).second, "process ids are unique");
        for (const auto id : process.windows) {
            const auto window = world.window(id);
            require(window.has_value(), "a process's window exists");
            require(window->pid == process.pid, "a window belongs to the process that lists it");
            require(window->id != 0, "window numbers are not 0");
            const auto& f = window->frame;
            require(within(f.origin.x, 1e6) && within(f.origin.y, 1e6),
                    "coordinates are clamped to +-1e6");
            require(within(f.size.width, 1e6) && f.size.width >= 0 && within(f.size.height, 1e6) &&
                        f.size.height >= 0,
                    "sizes lie in [0, 1e6]");
            require(window->alpha >= 0 && window->alpha <= 1, "alpha lies in [0, 1]");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto world = sim::loadScenario(text);
    if (world) {
        require(*world != nullptr, "a loaded scenario has a World");
        checkWorld(**world);
    } else {
        const std::string& message = world.error().message;
        require(message.starts_with("$"), "an error starts with the JSON path of the fault");
        require(message.find(": ") != std::string::npos, "an error says what was expected");
    }
    return 0;
}
