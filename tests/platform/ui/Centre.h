// The centre of a view's frame, where the toolkit's tests click.
#pragma once

#include "platform/ui/Geometry.h"

namespace platform::ui::testing {

inline CGPoint centre(const CGRect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

}  // namespace platform::ui::testing
