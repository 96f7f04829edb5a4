// The demo's pictures of the card decorations, drawn by the view toolkit: a sheet of the
// control cluster in its three styles, each without and with the pointer over it (hover reaches
// the cluster through the host's pointer dispatch), the minimised badge on a dimmed image and
// the three placeholders, in the light and the dark scheme; and the real preview panel of a
// group's windows beside its tile.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/Image.h"
#include "platform/runtime/Clock.h"

namespace demo {

struct SheetInputs {
    platform::cf::ImageRef windowImage;  // shown in the cards
    std::string windowTitle;
    platform::appkit::NSRunningApplicationRef app;             // with an icon
    platform::appkit::NSRunningApplicationRef appWithoutIcon;  // for the bare placeholder
    double scale = 2;
    // Lets virtual time pass (the glyphs' fade-in).
    std::function<void(platform::runtime::Duration)> wait;
};

platform::cf::ImageRef decorationSheet(const SheetInputs& inputs);

// The preview panel as the application shows it: the panel view of `windows` (their cards keep
// their images current by themselves) in a non-activating panel at the pop-up-menu level, of the
// panel controller's size, placed beside `tile` (global, top-left origin) by the controller and
// faded in over 0.15 seconds. Main thread.
struct CardPanel {
    std::shared_ptr<platform::appkit::NSPanel> panel;
    std::shared_ptr<platform::appkit::NSHostingView> content;
};
CardPanel showCardPanel(const platform::appkit::NSRunningApplicationRef& app,
                        const std::vector<vistrel::WindowInfo>& windows, platform::cg::CGRect tile,
                        vistrel::AppSettings& settings);

}  // namespace demo
