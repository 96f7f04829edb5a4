// The large preview of one window: its captured image with rounded corners over a soft drop
// shadow, inside an accent-coloured border with two glows. It fills whatever it is offered (the
// large-preview panel that lies over the window's frame); an image of another aspect ratio is
// scaled to cover the whole area, centred, and clipped to the area's rounded outline, so image,
// shadow and border share one outline. A minimised window's image alone is dimmed. The view
// holds no state and takes no input. Main thread, like every view.
#pragma once

#include "platform/appkit/NSImage.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

struct LargePreviewView {
    // Opacity of a minimised window's image.
    static constexpr double kMinimizedOpacity = 0.85;

    platform::appkit::NSImageRef image;
    bool isMinimized = false;
    double cornerRadius = 10;

    platform::ui::View body(platform::ui::BodyContext& context) const;
};

}  // namespace vistrel
