// What the tracker tells its subscribers: a window entered or left the store, a stored window
// changed, a new preview was stored, or a notification banner came or went. Events carry copies
// of the records, never references into the store.
#pragma once

#include <variant>

#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace vexilo {

struct WindowAppeared {
    CapturedWindow window;
};
// A window left the store, or its process ended.
struct WindowDisappeared {
    platform::cg::CGWindowID id = 0;
};
// A stored window changed; the new record.
struct WindowChanged {
    CapturedWindow window;
};
struct PreviewCaptured {
    platform::cg::CGWindowID id = 0;
    platform::cf::ImageRef image;
};
// A banner of the notification-centre process appeared or went away.
struct NotificationBannerChanged {};

// No equality of its own: records compare by identity only, which would hide changes.
using WindowEvent = std::variant<WindowAppeared, WindowDisappeared, WindowChanged, PreviewCaptured,
                                 NotificationBannerChanged>;

}  // namespace vexilo
