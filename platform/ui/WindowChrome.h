// The frame the platform draws around a titled window: the title bar with the window's title
// and its three buttons (close, minimise, zoom; a button the window's style does not allow is
// drawn dimmed), and the rounded corners of the whole window. One drawing serves the
// application's own windows (platform/appkit/NSWindow.cpp) and the simulated machine's windows
// of other applications, so that every titled window on the desktop looks alike.
#pragma once

#include <string_view>

#include "platform/cg/CGGeometry.h"

typedef struct _cairo cairo_t;

namespace platform::ui::chrome {

// The title bar's height in points; a titled window's content lies below it.
inline constexpr double kTitleBarHeight = 28;
// The radius of a titled window's corners.
inline constexpr double kCornerRadius = 10;
// The buttons: circles of this diameter, the first centred this far from the left edge, each
// next one this much further right, all on the title bar's middle line.
inline constexpr double kButtonDiameter = 12;
inline constexpr double kFirstButtonCentre = 14;
inline constexpr double kButtonSpacing = 20;

enum class TitleBarButton { close = 0, minimize = 1, zoom = 2 };

// Button `button`'s frame in window coordinates (points, origin at the window's top left).
platform::cg::CGRect buttonFrame(TitleBarButton button);

struct TitleBar {
    std::string_view title;
    bool closable = true;
    bool miniaturizable = true;
    bool zoomable = true;
};

// Paints the title bar across `width` points at the top of `cr`'s user space (the window's
// top-left corner at the origin).
void drawTitleBar(cairo_t* cr, double width, const TitleBar& bar);

// Clips `cr` to a window of `size` with the platform's rounded corners.
void clipToWindowShape(cairo_t* cr, platform::cg::CGSize size);

}  // namespace platform::ui::chrome
