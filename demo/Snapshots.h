// The demo's pictures: the desktop of the scenario with Stage Manager on (its windows, the strip,
// the preview panel of the strip's largest group shown by the application's controller as the
// pointer rests on the group's tile, then the pointer resting on the first card's window
// controls) at 1 and 2 pixels per point, and the sheets of card decorations and form controls,
// written to <out>/snapshots/. Runs on the main thread of the deterministic `runtime`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace demo {

// The report's lines, and why the pictures could not all be made as they should (a picture that
// could not be written, a panel that did not show while the desktop offers windows for it).
struct SnapshotResult {
    std::string text;
    std::optional<std::string> error;
};

SnapshotResult writeSnapshots(sim::World& world, const std::filesystem::path& out,
                              platform::runtime::DeterministicRuntime& runtime);

}  // namespace demo
