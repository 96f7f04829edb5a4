// The demo's pictures: the desktop of the scenario with Stage Manager on (its windows, the strip,
// the preview panel of the strip's largest group shown by the application's controller as the
// pointer rests on the group's tile, then the pointer resting on the first card's window
// controls) at 1 and 2 pixels per point, and the sheets of card decorations and form controls,
// written to <out>/snapshots/. Runs on the main thread of the deterministic `runtime`.
#pragma once

#include <filesystem>
#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace demo {

// The report's lines; `ok` false when a picture could not be written.
struct SnapshotResult {
    std::string text;
    bool ok = true;
};

SnapshotResult writeSnapshots(sim::World& world, const std::filesystem::path& out,
                              platform::runtime::DeterministicRuntime& runtime);

}  // namespace demo
