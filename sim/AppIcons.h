// Application icons of the simulated machine: a rounded square in the application's colour with
// a lighter top, and its initial in white, 128 pixels a side.
#pragma once

#include <string_view>

#include "platform/cf/Image.h"
#include "sim/WindowServerTypes.h"

namespace sim {

platform::cf::ImageRef drawAppIcon(std::string_view name, Colour colour, int side = 128);

}  // namespace sim
