// Why a window operation could not act on the window: no running owner, no close button, or a
// position or size that could not be wrapped for the accessibility interface. Each case has a
// fixed description for the user; there is no failure reason, recovery suggestion or help.
#pragma once

#include <string_view>

namespace vexilo {

enum class WindowManipulationError { applicationNotFound, closeButtonNotFound, invalidValue };

std::string_view localizedDescription(WindowManipulationError error);

}  // namespace vexilo
