// The centre of a view's frame, where the toolkit's tests click.
#pragma once

#include "platform/cg/Centre.h"
#include "platform/ui/Geometry.h"

namespace platform::ui::testing {

using platform::cg::centre;

}  // namespace platform::ui::testing
