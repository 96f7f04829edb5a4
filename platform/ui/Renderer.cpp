// Draws a laid-out tree with cairo. Opacity and transitions draw their content into a group
// painted at the presented opacity; shadows blur the content's coverage and paint it in the
// shadow's colour under the content; materials blur the backdrop under their shape and tint it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Element.h"
#include "platform/ui/Symbols.h"

namespace platform::ui::detail {

namespace {

using Instant = platform::runtime::Instant;

void setSource(cairo_t* cr, RGBA c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

RGBA resolved(const Paint& paint, const Environment& env) {
    return paint.resolve(env.scheme, env.accent);
}

RGBA foregroundOf(const Environment& env) {
    return resolved(env.foreground.value_or(Paint::primary()), env);
}

// Three passes of a box blur over an ARGB32 surface approximate a Gaussian of `sigma` pixels.
void blurSurface(cairo_surface_t* surface, double sigma) {
    if (!(sigma > 0.3)) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int r = std::max(1, static_cast<int>(std::lround(sigma * 0.9)));
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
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

// The device-space box of `rect` grown by `margin` user units, whole pixels.
struct DeviceBox {
    int x = 0, y = 0, width = 0, height = 0;
};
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

// Limits the next group to the element's frame grown by `margin` plus a tenth of its size (a
// group is as large as the clip, by default the whole surface). Paired with cairo_restore.
void clipForGroup(cairo_t* cr, const Element& e, double margin) {
    const CGRect& f = e.frame;
    const double mx = margin + f.size.width * 0.1 + 4, my = margin + f.size.height * 0.1 + 4;
    cairo_save(cr);
    cairo_rectangle(cr, f.origin.x - mx, f.origin.y - my, f.size.width + 2 * mx,
                    f.size.height + 2 * my);
    cairo_clip(cr);
}

void drawChildren(cairo_t* cr, const Element& e, double scale, const Backdrop* backdrop,
                  Instant now) {
    for (const Element* child : drawOrder(e)) drawElement(cr, *child, scale, backdrop, now);
}

// The children painted as one layer at `alpha` (a group only when it is not 1).
void drawChildrenAtAlpha(cairo_t* cr, const Element& e, double alpha, double scale,
                         const Backdrop* backdrop, Instant now) {
    if (alpha <= 0) return;
    if (alpha >= 1) {
        drawChildren(cr, e, scale, backdrop, now);
        return;
    }
    clipForGroup(cr, e, 0);
    cairo_push_group(cr);
    drawChildren(cr, e, scale, backdrop, now);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void drawShadowed(cairo_t* cr, const Element& e, const Shadow& shadow, double scale,
                  const Backdrop* backdrop, Instant now) {
    const RGBA colour = resolved(shadow.paint, e.env);
    clipForGroup(cr, e, shadow.radius * 3 + std::abs(shadow.x) + std::abs(shadow.y) + 2);
    cairo_push_group(cr);
    drawChildren(cr, e, scale, backdrop, now);
    cairo_pattern_t* content = cairo_pop_group(cr);
    if (colour.alpha > 0) {
        const double margin = shadow.radius * 3 + 2;
        const DeviceBox box = deviceBox(cr, e.frame, margin);
        if (box.width > 0 && box.height > 0 && box.width < 8192 && box.height < 8192) {
            cairo_surface_t* mask =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
            cairo_t* m = cairo_create(mask);
            cairo_matrix_t matrix;
            cairo_get_matrix(cr, &matrix);
            cairo_translate(m, -box.x, -box.y);
            cairo_transform(m, &matrix);
            cairo_set_source(m, content);
            cairo_paint(m);
            cairo_destroy(m);
            double dx = shadow.x, dy = shadow.y;
            cairo_user_to_device_distance(cr, &dx, &dy);
            double sigmaX = shadow.radius, sigmaY = 0;
            cairo_user_to_device_distance(cr, &sigmaX, &sigmaY);
            blurSurface(mask, std::hypot(sigmaX, sigmaY) / 2);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            setSource(cr, colour);
            cairo_mask_surface(cr, mask, box.x + dx, box.y + dy);
            cairo_restore(cr);
            cairo_surface_destroy(mask);
        }
    }
    cairo_set_source(cr, content);
    cairo_paint(cr);
    cairo_pattern_destroy(content);
    cairo_restore(cr);
}

void drawMaterial(cairo_t* cr, const Element& e, Material material, const Backdrop* backdrop) {
    const MaterialLook look = lookOf(material, e.env.scheme);
    cairo_save(cr);
    shapePath(cr, e.as<ShapeNode>()->shape, e.frame);
    cairo_clip(cr);
    if (backdrop && backdrop->image) {
        const DeviceBox box = deviceBox(cr, e.frame, look.blurRadius * 2);
        if (box.width > 0 && box.height > 0 && box.width < 8192 && box.height < 8192) {
            cairo_surface_t* source = surfaceFromImage(backdrop->image);
            cairo_surface_t* region =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
            cairo_t* r = cairo_create(region);
            // The backdrop's pixels for this device box: the host sits at `origin` in it.
            cairo_set_source_surface(r, source, -(backdrop->origin.x * backdrop->scale + box.x),
                                     -(backdrop->origin.y * backdrop->scale + box.y));
            cairo_paint(r);
            cairo_destroy(r);
            blurSurface(region, look.blurRadius * backdrop->scale / 2);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, region, box.x, box.y);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(region);
            cairo_surface_destroy(source);
        }
        setSource(cr, look.tint);
    } else {
        RGBA tint = look.tint;
        tint.alpha = std::min(1.0, tint.alpha + 0.3);
        setSource(cr, tint);
    }
    cairo_paint(cr);
    cairo_restore(cr);
}

void drawShape(cairo_t* cr, const Element& e, const ShapeNode& s, const Backdrop* backdrop) {
    if (s.material) drawMaterial(cr, e, *s.material, backdrop);
    if (s.fill) {
        shapePath(cr, s.shape, e.frame);
        setSource(cr, resolved(*s.fill, e.env));
        cairo_fill(cr);
    }
    if (s.stroke) {
        const Stroke& st = *s.stroke;
        CGRect rect = e.frame;
        Shape shape = s.shape;
        if (st.placement == StrokePlacement::inside) {
            const double h = st.width / 2;
            rect = {{rect.origin.x + h, rect.origin.y + h},
                    {std::max(0.0, rect.size.width - st.width),
                     std::max(0.0, rect.size.height - st.width)}};
            if (shape.kind == ShapeKind::roundedRectangle)
                shape.cornerRadius = std::max(0.0, shape.cornerRadius - h);
        }
        shapePath(cr, shape, rect);
        setSource(cr, resolved(st.paint, e.env));
        cairo_set_line_width(cr, st.width);
        cairo_set_miter_limit(cr, st.miterLimit);
        cairo_stroke(cr);
    }
}

void drawText(cairo_t* cr, const Element& e, const TextNode& t) {
    cairo_font_face_t* face = typeface::face(e.env.font);
    const auto lines = textLines(t, e.env, e.frame.size.width + 0.01);
    const FontMetrics m = typeface::metrics(e.env.font);
    setSource(cr, foregroundOf(e.env));
    if (face) cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, e.env.font.size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    double y = e.frame.origin.y + m.ascent;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        double w = typeface::width(line, e.env.font);
        if (w > e.frame.size.width + 0.5) {
            // Truncate at the end, whole code points, with an ellipsis.
            while (!line.empty()) {
                do {
                    line.pop_back();
                } while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80);
                if (!line.empty()) line.pop_back();
                const std::string candidate = line + "…";
                if (typeface::width(candidate, e.env.font) <= e.frame.size.width) {
                    line = candidate;
                    break;
                }
            }
            w = typeface::width(line, e.env.font);
        }
        double x = e.frame.origin.x;
        if (t.multilineAlignment == TextAlignment::center) x += (e.frame.size.width - w) / 2;
        if (t.multilineAlignment == TextAlignment::trailing) x += e.frame.size.width - w;
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, line.c_str());
        y += m.lineHeight;
    }
}

void drawBitmap(cairo_t* cr, const Element& e, const ImageNode& image) {
    cairo_surface_t* surface = surfaceFromImage(image.bitmap);
    if (!surface) return;
    const double w = static_cast<double>(image.bitmap->width());
    const double h = static_cast<double>(image.bitmap->height());
    cairo_save(cr);
    cairo_translate(cr, e.frame.origin.x, e.frame.origin.y);
    const double sx = e.frame.size.width / w, sy = e.frame.size.height / h;
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, surface, 0, 0);
    // A box filter only where bilinear sampling would skip pixels: it costs a convolution.
    double dx = 1, dy = 1;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const bool strongDownscale = std::abs(dx) < 0.5 || std::abs(dy) < 0.5;
    cairo_pattern_set_filter(cairo_get_source(cr),
                             strongDownscale ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void drawSpinner(cairo_t* cr, const Element& e) {
    const double cx = e.frame.origin.x + e.frame.size.width / 2;
    const double cy = e.frame.origin.y + e.frame.size.height / 2;
    const double r = std::min(e.frame.size.width, e.frame.size.height) / 2;
    RGBA c = resolved(Paint::secondary(), e.env);
    cairo_set_line_width(cr, r * 0.16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        RGBA spoke = c;
        spoke.alpha *= 0.25 + 0.75 * (i / 11.0);
        setSource(cr, spoke);
        cairo_move_to(cr, cx + 0.5 * r * std::cos(a), cy + 0.5 * r * std::sin(a));
        cairo_line_to(cr, cx + 0.92 * r * std::cos(a), cy + 0.92 * r * std::sin(a));
        cairo_stroke(cr);
    }
}

void drawButton(cairo_t* cr, const Element& e, const ButtonNode& b, double scale,
                const Backdrop* backdrop, Instant now) {
    if (b.style != ButtonStyle::plain) {
        shapePath(cr, Shape::roundedRectangle(6), e.frame);
        RGBA fill = e.env.tint ? resolved(*e.env.tint, e.env)
                               : (e.env.scheme == ColorScheme::light ? RGBA{1, 1, 1, 1}
                                                                     : RGBA{0.4, 0.4, 0.42, 1});
        if (e.env.disabled) fill.alpha *= 0.5;
        if (e.pressed) fill = {fill.red * 0.8, fill.green * 0.8, fill.blue * 0.8, fill.alpha};
        setSource(cr, fill);
        cairo_fill_preserve(cr);
        setSource(cr, {0, 0, 0, 0.12});
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    const bool dim = (b.style == ButtonStyle::plain && e.pressed) || e.env.disabled;
    drawChildrenAtAlpha(cr, e, dim ? (e.env.disabled ? 0.45 : 0.55) : 1.0, scale, backdrop, now);
}

}  // namespace

void shapePath(cairo_t* cr, const Shape& shape, const CGRect& rect) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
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

void drawElement(cairo_t* cr, const Element& e, double scale, const Backdrop* backdrop,
                 Instant now) {
    const Node& node = *e.node;
    if (std::get_if<OpacityNode>(&node.payload) || std::get_if<TransitionNode>(&node.payload)) {
        drawChildrenAtAlpha(cr, e, std::clamp(e.opacity.at(now), 0.0, 1.0), scale, backdrop, now);
        return;
    }
    if (const auto* s = std::get_if<ScaleNode>(&node.payload)) {
        const double k = e.scale.at(now);
        const double ax = e.frame.origin.x + e.frame.size.width * s->anchor.x;
        const double ay = e.frame.origin.y + e.frame.size.height * s->anchor.y;
        cairo_save(cr);
        cairo_translate(cr, ax, ay);
        cairo_scale(cr, k, k);
        cairo_translate(cr, -ax, -ay);
        drawChildren(cr, e, scale, backdrop, now);
        cairo_restore(cr);
        return;
    }
    if (const auto* c = std::get_if<ClipNode>(&node.payload)) {
        cairo_save(cr);
        shapePath(cr, c->shape, e.frame);
        cairo_clip(cr);
        drawChildren(cr, e, scale, backdrop, now);
        cairo_restore(cr);
        return;
    }
    if (const auto* s = std::get_if<ShadowNode>(&node.payload)) {
        drawShadowed(cr, e, s->shadow, scale, backdrop, now);
        return;
    }
    if (const auto* s = std::get_if<ShapeNode>(&node.payload)) {
        drawShape(cr, e, *s, backdrop);
        return;
    }
    if (const auto* t = std::get_if<TextNode>(&node.payload)) {
        drawText(cr, e, *t);
        return;
    }
    if (const auto* i = std::get_if<ImageNode>(&node.payload)) {
        if (!i->symbol.empty()) {
            drawSymbol(cr, i->symbol, e.frame, foregroundOf(e.env), e.env.font.weight);
        } else {
            drawBitmap(cr, e, *i);
        }
        return;
    }
    if (std::get_if<SpinnerNode>(&node.payload)) {
        drawSpinner(cr, e);
        return;
    }
    if (const auto* b = std::get_if<ButtonNode>(&node.payload)) {
        drawButton(cr, e, *b, scale, backdrop, now);
        return;
    }
    if (const auto* a = std::get_if<AccessibilityNode>(&node.payload); a && a->hidden) {
        drawChildren(cr, e, scale, backdrop, now);
        return;
    }
    drawChildren(cr, e, scale, backdrop, now);
}

}  // namespace platform::ui::detail
