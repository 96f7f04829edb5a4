// What a card shows in place of an image: for a minimised window ("Minimized"), a window off
// stage ("Stage Manager") or a window on another Space ("Another Space"). One body draws all
// three: the placeholder's tint filling the space the card gives it, and centred over it the
// application's icon (when it has one) above the text on a capsule. The texts are localizable.
#pragma once

#include <string>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

// The tint layer and the centred icon and label.
platform::ui::View placeholderBody(const platform::appkit::NSRunningApplicationRef& app,
                                   const std::string& text, platform::ui::Paint tint);
// The icon (48 × 48, only when the application has one) above the capsule label.
platform::ui::View placeholderIconAndLabel(const platform::appkit::NSRunningApplicationRef& app,
                                           const std::string& text);

struct MinimizedPlaceholder {
    platform::appkit::NSRunningApplicationRef app;
    platform::ui::View body(platform::ui::BodyContext& context) const;
};

struct OffStagePlaceholder {
    platform::appkit::NSRunningApplicationRef app;
    platform::ui::View body(platform::ui::BodyContext& context) const;
};

struct AnotherSpacePlaceholder {
    platform::appkit::NSRunningApplicationRef app;
    platform::ui::View body(platform::ui::BodyContext& context) const;
};

}  // namespace vistrel
