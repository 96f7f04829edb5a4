// The drawn contents of simulated windows: a title bar with the window's title over a body in
// the application's colour, drawn with cairo, so that a window capture gives a real picture.
// Also writes images as PNG files for the demo.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/cf/Image.h"
#include "sim/WindowServerTypes.h"

namespace sim {

struct DrawnWindow {
    std::string title;
    double width = 0;  // points
    double height = 0;
    Colour colour;
    double scale = 1;  // pixels per point
};

inline constexpr double kTitleBarHeight = 28;
// Larger windows are drawn clipped to this many pixels a side.
inline constexpr int kMaxDrawnSide = 4096;

// A colour of a fixed palette, picked from the name, so an application keeps its colour.
Colour colourForName(std::string_view name);

// The window's picture; null when it has no whole pixel to draw (a side below one point, or
// not a number).
platform::cf::ImageRef drawWindow(const DrawnWindow& window);

// Writes `image` as a PNG file; false when it cannot be written.
bool writePNG(const platform::cf::ImageRef& image, const std::filesystem::path& path);

}  // namespace sim
