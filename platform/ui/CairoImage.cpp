/*
 * Converts between cairo ARGB32 image surfaces and the platform's images by copying pixel rows,
 * and traces a rounded rectangle as a cairo path.
 */
#include "platform/ui/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <vector>

namespace platform::ui {

platform::cf::ImageRef imageFromSurface(cairo_surface_t* surface) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Flushing before reading the data makes pending drawing land in memory.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bgra(w * h * 4);
    // Rows are copied one by one because the stride can exceed w*4. With width 10 and stride 48,
    // each row copies 40 bytes and skips 8. The result is packed in rows of w*4 bytes.
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(&bgra[y * w * 4], data + y * static_cast<std::size_t>(stride), w * 4);
    return platform::cf::Image::create(w, h, w * 4, std::move(bgra));
}

cairo_surface_t* surfaceFromImage(const platform::cf::ImageRef& image) {
    if (!image) return nullptr;
    const int width = static_cast<int>(image->width());
    const int height = static_cast<int>(image->height());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo still returns an error surface rather than null. It is returned as is, so
    // the caller checks its status and destroys it.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const auto bytes = image->bytes();
    for (std::size_t y = 0; y < image->height(); ++y) {
        unsigned char* row = data + y * static_cast<std::size_t>(stride);
        if (image->format() == platform::cf::PixelFormat::bgra) {
            // The surface's own layout: premultiplied, alpha first in a little-endian word.
            std::memcpy(row, &bytes[y * image->bytesPerRow()], image->width() * 4);
            continue;
        }
        // ARGB in byte order and grey have rows of another layout (grey's are a quarter as
        // long): each pixel is converted.
        for (std::size_t x = 0; x < image->width(); ++x) {
            const platform::cf::PixelBGRA p = image->pixel(x, y);
            unsigned char* out = row + x * 4;
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
            out[3] = p.a;
        }
    }
    // Required after writing the data directly, so cairo drops anything it cached of the old
    // pixels.
    cairo_surface_mark_dirty(surface);
    return surface;
}

void roundedRectanglePath(cairo_t* cr, const platform::cg::CGRect& rect, double radius) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    // The radius is held to half the shorter side. A 100 by 40 rect with radius 30 gets r 20, so
    // its short ends are full semicircles; a negative size gives 0.
    const double r = std::clamp(radius, 0.0, std::max(0.0, std::min(w, h) / 2));
    const double pi = std::numbers::pi;
    // A new sub-path, so the first arc starts without a line from the current point. Each later
    // arc's joining line draws a straight edge, and the path closes along the top.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

}  // namespace platform::ui
