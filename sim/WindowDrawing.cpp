#include "sim/WindowDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace sim {

namespace cf = platform::cf;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

int pixels(double points) {
    if (!(points >= 1)) return 0;  // NaN too
    return static_cast<int>(std::min(std::floor(points), static_cast<double>(kMaxDrawnSide)));
}

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

void drawTitleBar(cairo_t* cr, const DrawnWindow& window, int width) {
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_rectangle(cr, 0, 0, width, kTitleBarHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_rectangle(cr, 0, kTitleBarHeight - 1, width, 1);
    cairo_fill(cr);
    const std::array<Colour, 3> lights = {
        {{1.0, 0.37, 0.34}, {1.0, 0.74, 0.18}, {0.16, 0.79, 0.25}}};
    for (std::size_t i = 0; i < lights.size(); ++i) {
        setColour(cr, lights[i]);
        cairo_arc(cr, 14 + 20.0 * static_cast<double>(i), kTitleBarHeight / 2, 6, 0,
                  2 * std::numbers::pi);
        cairo_fill(cr);
    }
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, window.title.c_str(), &extents);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, std::max(76.0, (width - extents.width) / 2 - extents.x_bearing),
                  kTitleBarHeight / 2 - extents.height / 2 - extents.y_bearing);
    cairo_show_text(cr, window.title.c_str());
}

void drawBody(cairo_t* cr, const DrawnWindow& window, int width, int height) {
    setColour(cr, window.colour);
    cairo_rectangle(cr, 0, kTitleBarHeight, width, height - kTitleBarHeight);
    cairo_fill(cr);
    // A few lighter lines, so that pictures of one application's windows tell apart by size.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    for (double y = kTitleBarHeight + 24; y + 12 < height; y += 28) {
        cairo_rectangle(cr, 24, y, std::max(0.0, width * 0.6 - 24), 10);
        cairo_fill(cr);
    }
}

}  // namespace

Colour colourForName(std::string_view name) {
    static constexpr std::array<Colour, 8> kPalette = {{
        {0.26, 0.52, 0.96},
        {0.91, 0.30, 0.24},
        {0.18, 0.70, 0.45},
        {0.96, 0.65, 0.14},
        {0.56, 0.35, 0.80},
        {0.10, 0.66, 0.76},
        {0.85, 0.33, 0.58},
        {0.45, 0.50, 0.55},
    }};
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return kPalette[hash % kPalette.size()];
}

cf::ImageRef drawWindow(const DrawnWindow& window) {
    const double scale = window.scale >= 1 && window.scale <= 4 ? window.scale : 1;
    const int width = pixels(window.width);
    const int height = pixels(window.height);
    if (width == 0 || height == 0) return nullptr;
    const int pixelWidth = static_cast<int>(width * scale);
    const int pixelHeight = static_cast<int>(height * scale);
    // Cairo's ARGB32 pixels are premultiplied 32-bit words, which in memory on a little-endian
    // machine are the bytes B, G, R, A: the image's own layout. Cairo draws straight into the
    // image's bytes, so a capture costs one frame of memory, not two and a copy.
    static_assert(std::endian::native == std::endian::little);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    if (stride <= 0) return nullptr;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(stride) *
                                   static_cast<std::size_t>(pixelHeight));
    Surface surface(cairo_image_surface_create_for_data(bgra.data(), CAIRO_FORMAT_ARGB32,
                                                        pixelWidth, pixelHeight, stride),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        cairo_scale(cr.get(), scale, scale);
        drawBody(cr.get(), window, width, height);
        drawTitleBar(cr.get(), window, width);
    }
    cairo_surface_flush(surface.get());
    surface.reset();
    return cf::Image::create(static_cast<std::size_t>(pixelWidth),
                             static_cast<std::size_t>(pixelHeight), static_cast<std::size_t>(stride),
                             std::move(bgra));
}

bool writePNG(const cf::ImageRef& image, const std::filesystem::path& path) {
    if (!image) return false;
    const int width = static_cast<int>(image->width());
    const int height = static_cast<int>(image->height());
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return false;
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(stride / 4) * image->height());
    for (std::size_t y = 0; y < image->height(); ++y) {
        for (std::size_t x = 0; x < image->width(); ++x) {
            const cf::PixelBGRA p = image->pixel(x, y);
            argb[y * static_cast<std::size_t>(stride / 4) + x] = (std::uint32_t{p.a} << 24) |
                                                                 (std::uint32_t{p.r} << 16) |
                                                                 (std::uint32_t{p.g} << 8) | p.b;
        }
    }
    Surface surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()),
                                            CAIRO_FORMAT_ARGB32, width, height, stride),
        cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace sim

#if defined(__SANITIZE_ADDRESS__)
// The system's font library keeps a few pattern objects unreachable once it has matched the
// title font; they are its own, allocated once per process, so the leak checker is told to
// leave that library alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
