// The small capsule that marks the image of a minimised window: an inward-arrows symbol and the
// localizable text "Minimized" in white on a dark capsule with a soft shadow.
#pragma once

#include "platform/ui/ViewHost.h"

namespace vistrel {

struct MinimizedBadge {
    platform::ui::View body(platform::ui::BodyContext& context) const;
};

}  // namespace vistrel
