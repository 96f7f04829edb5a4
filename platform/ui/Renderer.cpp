// Drawing of a laid-out tree with cairo: each node draws itself (nodes/); here are the helpers
// they share. Opacity draws its content into a group painted at the presented opacity; shadows
// blur the content's coverage; materials blur the backdrop under their shape and tint it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Element.h"

namespace platform::ui::detail {

void setSource(cairo_t* cr, RGBA c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

RGBA resolved(const Paint& paint, const Environment& env) {
    return paint.resolve(env.scheme, env.accent);
}

// Content with no foreground set draws in the scheme's primary colour.
RGBA foregroundOf(const Environment& env) {
    return resolved(env.foreground.value_or(Paint::primary()), env);
}

// Three passes of a box blur over an ARGB32 surface approximate a Gaussian of `sigma` pixels.
void blurSurface(cairo_surface_t* surface, double sigma) {
    // A sigma of 0.3 or less, zero or NaN leaves the surface untouched. Flushing first lets cairo
    // finish pending drawing before the pixels are read.
    if (!(sigma > 0.3)) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The stride is in bytes; dividing it by 4 gives the number of 32-bit pixels per row.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // Each box has radius r, at least 1. Example: sigma 4 gives r 4 and a window of 9 pixels.
    const int r = std::max(1, static_cast<int>(std::lround(sigma * 0.9)));
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
    // Each row or column is copied into `line` first, so the sliding sum reads unblurred pixels
    // while results are written in place. The four byte channels are summed separately, and
    // indices past either end repeat the edge pixel.
    auto pass = [&](int count, int length, auto at) {
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < length; ++i) line[i] = *at(k, i);
            int sum[4] = {0, 0, 0, 0};
            auto add = [&](std::uint32_t px, int sign) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += sign * static_cast<int>((px >> (8 * c)) & 0xff);
            };
            for (int i = -r; i <= r; ++i) add(line[std::clamp(i, 0, length - 1)], 1);
            const int span = 2 * r + 1;
            // Writes the window's average, then slides the window one step: the pixel at i+r+1 is
            // added and the one at i-r removed, which keeps the sum right for the next i.
            for (int i = 0; i < length; ++i) {
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c)
                    out |= static_cast<std::uint32_t>(sum[c] / span) << (8 * c);
                *at(k, i) = out;
                add(line[std::clamp(i + r + 1, 0, length - 1)], 1);
                add(line[std::clamp(i - r, 0, length - 1)], -1);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) { return data + y * stride + x; });
        pass(w, h, [&](int x, int y) { return data + y * stride + x; });
    }
    cairo_surface_mark_dirty(surface);
}

// Maps the rectangle, grown by `margin` on each side, into device space and takes the whole-pixel
// box around its four corners, so a scaled or rotated rectangle is still covered. Example at the
// identity: x from 10.2 to 20.7 gives x 10 and width 11.
DeviceBox deviceBox(cairo_t* cr, const CGRect& rect, double margin) {
    double xs[4] = {rect.origin.x - margin, rect.origin.x + rect.size.width + margin,
                    rect.origin.x - margin, rect.origin.x + rect.size.width + margin};
    double ys[4] = {rect.origin.y - margin, rect.origin.y - margin,
                    rect.origin.y + rect.size.height + margin,
                    rect.origin.y + rect.size.height + margin};
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
    const double x0 = std::floor(*std::min_element(xs, xs + 4));
    const double y0 = std::floor(*std::min_element(ys, ys + 4));
    const double x1 = std::ceil(*std::max_element(xs, xs + 4));
    const double y1 = std::ceil(*std::max_element(ys, ys + 4));
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

// A group is as large as the clip, by default the whole surface.
void clipForGroup(cairo_t* cr, const Element& e, double margin) {
    // Grows the frame on each side by the margin, a tenth of its size and 4 points: a 100 by 50
    // frame with margin 0 is clipped 14 and 9 beyond its edges. The state is saved here, and the
    // caller must restore it.
    const CGRect& f = e.frame;
    const double mx = margin + f.size.width * 0.1 + 4, my = margin + f.size.height * 0.1 + 4;
    cairo_save(cr);
    cairo_rectangle(cr, f.origin.x - mx, f.origin.y - my, f.size.width + 2 * mx,
                    f.size.height + 2 * my);
    cairo_clip(cr);
}

void drawChildren(DrawPass& pass, const Element& e) {
    for (const Element* child : e.node->drawOrder(e)) drawElement(pass, *child);
}

void drawChildrenScaled(DrawPass& pass, const Element& e, double scale, CGPoint about) {
    // A scale of 1 draws directly. Otherwise the scaling happens about `about`, which the two
    // translations keep fixed.
    if (scale == 1) {
        drawChildren(pass, e);
        return;
    }
    cairo_save(pass.cr);
    cairo_translate(pass.cr, about.x, about.y);
    cairo_scale(pass.cr, scale, scale);
    cairo_translate(pass.cr, -about.x, -about.y);
    drawChildren(pass, e);
    cairo_restore(pass.cr);
}

void drawChildrenAtAlpha(DrawPass& pass, const Element& e, double alpha) {
    // Nothing is drawn at zero alpha, and no group is made at full alpha. In between, the children
    // are drawn into a group bounded by the clip and painted at `alpha`; the restore closes the
    // save made by `clipForGroup`.
    if (alpha <= 0) return;
    if (alpha >= 1) {
        drawChildren(pass, e);
        return;
    }
    clipForGroup(pass.cr, e, 0);
    cairo_push_group(pass.cr);
    drawChildren(pass, e);
    cairo_pop_group_to_source(pass.cr);
    cairo_paint_with_alpha(pass.cr, alpha);
    cairo_restore(pass.cr);
}

void drawElement(DrawPass& pass, const Element& e) { e.node->draw(pass, e); }

void shapePath(cairo_t* cr, const Shape& shape, const CGRect& rect) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    // Starting a new path drops any current one. Circles use half the shorter side as their radius
    // about the centre, and capsules are rounded rectangles with that same radius.
    cairo_new_path(cr);
    switch (shape.kind) {
        case ShapeKind::rectangle:
            cairo_rectangle(cr, x, y, w, h);
            return;
        case ShapeKind::circle:
            cairo_arc(cr, x + w / 2, y + h / 2, std::min(w, h) / 2, 0, 2 * std::numbers::pi);
            return;
        case ShapeKind::capsule:
        case ShapeKind::roundedRectangle:
            roundedRectanglePath(
                cr, rect,
                shape.kind == ShapeKind::capsule ? std::min(w, h) / 2 : shape.cornerRadius);
            return;
    }
}

}  // namespace platform::ui::detail
