// The drawn contents of simulated windows: the platform's title bar (platform/ui/WindowChrome.h)
// with the window's title and buttons over a body in the application's colour, drawn with
// cairo, so that a window capture gives a real picture. A picture asked for at another size
// than the window's (a capture made small) is the window drawn at its own size and scaled into
// the image, as the platform's captures are. Also writes images as PNG files for the demo.
#pragma once

#include <filesystem>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/Image.h"
#include "sim/Records.h"
#include "sim/WindowServerTypes.h"

namespace sim {

struct DrawnWindow {
    std::string title;
    double width = 0;  // points
    double height = 0;
    Colour colour;
    double scale = 1;  // pixels per point
    // The image's size in pixels when it is not the window's (width x scale by height x
    // scale): the window drawn at its size, then scaled to this. 0: the window's.
    std::size_t imageWidth = 0;
    std::size_t imageHeight = 0;
    // The title bar's buttons that the window has (one it lacks is drawn dimmed).
    bool closable = true;
    bool miniaturizable = true;
    bool zoomable = true;
    // A system alert's content, drawn in place of the body (its title bar shows no title).
    std::optional<AlertContent> alert;
};

// Window `w` of an application of `colour`, at its own size.
DrawnWindow drawnWindow(const WindowState& w, const Colour& colour, double scale = 1);
// Larger windows are drawn clipped to this many pixels a side.
inline constexpr int kMaxDrawnSide = 4096;

// A colour of a fixed palette, picked from the name, so an application keeps its colour; the
// first one from there on that is not in `avoid` (while the palette has one), so that
// applications told apart by colour (those of one initial) get different ones.
Colour colourForName(std::string_view name, std::span<const Colour> avoid = {});

// The window's picture; null when it has no whole pixel to draw (a side below one point, or
// not a number).
platform::cf::ImageRef drawWindow(const DrawnWindow& window);

// Writes `image` as a PNG file; false when it cannot be written.
bool writePNG(const platform::cf::ImageRef& image, const std::filesystem::path& path);

}  // namespace sim
