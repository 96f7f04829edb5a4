// The rules by which the application turns points and rectangles between screen coordinates
// (origin at the bottom left, what NSEvent and NSScreen answer) and global coordinates (origin at
// the top left, what accessibility and the window list answer). Each rule picks the height that
// the one flip (platform/cg/CoordinateFlip.h) mirrors about, and each has its own answer when
// there is no screen; the four agree whenever the primary screen leads the list with its origin
// at (0, 0). Each takes the screen list read by the caller, so that a caller which reads the
// screens once for several purposes (a pointer move) walks them once. None allocates.
#pragma once

#include <optional>
#include <vector>

#include "platform/appkit/NSScreen.h"
#include "platform/cg/CoordinateFlip.h"

namespace platform::appkit {

// The pointer monitor's rule: mirrored about the height of the first screen whose frame origin is
// exactly (0, 0); with none there, about the main screen's height; with no main screen either,
// about 0, which gives -y. Reads the main screen only when no screen is at the origin.
cg::CGPoint flipAboutPrimaryScreen(cg::CGPoint point, const std::vector<NSScreen>& screens);

// The hover watcher's rule: mirrored about the height of the first screen of the list; with no
// screen, the point as it is.
cg::CGPoint flipAboutFirstScreen(cg::CGPoint point, const std::vector<NSScreen>& screens);

// The panel placement's rule: mirrored about the maximum y of the first screen of the list (its
// height only when it stands on y = 0); with no screen, about 0.
cg::CGRect flipAboutFirstScreenTop(cg::CGRect rect, const std::vector<NSScreen>& screens);

// The zoom's and the large preview's rule: mirrored about the height of the first screen of the
// list; with no screen there is no answer (the caller does nothing).
std::optional<cg::CGPoint> flipAboutFirstScreenIfAny(cg::CGPoint point,
                                                     const std::vector<NSScreen>& screens);
std::optional<cg::CGRect> flipAboutFirstScreenIfAny(cg::CGRect rect,
                                                    const std::vector<NSScreen>& screens);

}  // namespace platform::appkit
