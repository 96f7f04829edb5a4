// The demo's picture of the view toolkit's form controls: every control in its states (off,
// on, disabled, focused, hovered, a pop-up's menu open), a grouped form with sections, and
// numbers as the formatter shows them, in the light and the dark scheme. Each state is reached
// through the host's pointer and keys, as a person would reach it.
#pragma once

#include <filesystem>

namespace demo {

// Writes controls.png (1 pixel per point) and controls@2x.png into `folder`; answers whether
// both were written.
bool writeControlsSheet(const std::filesystem::path& folder);

}  // namespace demo
