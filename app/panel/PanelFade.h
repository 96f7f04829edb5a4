// One fade of a panel: its alpha animated to a value over a duration with a timing function, in
// an animation group of its own whose completion (if any) runs on the main queue when the fade
// ends or another change of the alpha stops it. Main thread.
#pragma once

#include <functional>
#include <utility>

#include "platform/appkit/NSAnimationContext.h"
#include "platform/appkit/NSWindow.h"

namespace vistrel {

inline void fadePanel(platform::appkit::NSWindow& panel, double alpha, double seconds,
                      platform::appkit::NSAnimationTimingFunction timing,
                      std::function<void()> completion = {}) {
    platform::appkit::NSAnimationContext::runAnimationGroup(
        [&](platform::appkit::NSAnimationContext& context) {
            context.setDuration(seconds);
            context.setTimingFunction(timing);
            panel.animator().setAlphaValue(alpha);
        },
        std::move(completion));
}

}  // namespace vistrel
