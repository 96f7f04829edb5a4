// The demo's pictures: the desktop of the scenario (its windows, the Stage Manager strip, a
// floating panel of cards over it with the pointer resting on a card's controls) at 1 and 2
// pixels per point, and the sheet of card decorations, written to <out>/snapshots/. Runs on the
// main thread of the deterministic runtime; `wait` lets virtual time pass.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Clock.h"
#include "sim/World.h"

namespace demo {

// The report's lines; an empty text with `ok` false when a picture could not be written.
struct SnapshotResult {
    std::string text;
    bool ok = true;
};

SnapshotResult writeSnapshots(
    sim::World& world,
    const std::vector<std::pair<platform::cg::CGWindowID, platform::cf::ImageRef>>& captures,
    const std::filesystem::path& out, const std::function<void(platform::runtime::Duration)>& wait);

}  // namespace demo
