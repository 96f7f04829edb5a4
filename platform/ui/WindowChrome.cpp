/*
 * Paints the window frame that titled windows share. `buttonFrame` places the three title-bar
 * discs from the header's constants, and `drawTitleBar` uses it both to draw the discs and to keep
 * the centred title clear of them. `drawTitleBar` paints in this order: a light band, a hairline
 * along its bottom, the three discs, then the title. `clipToWindowShape` is separate: it narrows
 * the clip to the rounded outline and draws nothing.
 */
#include "platform/ui/WindowChrome.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <string>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Font.h"

namespace platform::ui::chrome {

using platform::cg::CGRect;

// The enum's values give each button's slot. For example, zoom (2) is centred at 14 + 20 × 2 = 54,
// so its frame is origin (48, 8), size 12 × 12, on the 28-point bar.
CGRect buttonFrame(TitleBarButton button) {
    const double centre =
        kFirstButtonCentre + kButtonSpacing * static_cast<double>(static_cast<int>(button));
    const double r = kButtonDiameter / 2;
    return {{centre - r, kTitleBarHeight / 2 - r}, {kButtonDiameter, kButtonDiameter}};
}

void drawTitleBar(cairo_t* cr, double width, const TitleBar& bar) {
    // The save/restore pair keeps the title's clip, font and colours from leaking into whatever
    // the caller draws after the bar.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_rectangle(cr, 0, 0, width, kTitleBarHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    // A one-point line along the bottom of the bar, from y 27 to 28.
    cairo_rectangle(cr, 0, kTitleBarHeight - 1, width, 1);
    cairo_fill(cr);
    struct Light {
        TitleBarButton button;
        bool enabled;
        double red, green, blue;
    };
    const std::array<Light, 3> lights = {{{TitleBarButton::close, bar.closable, 1.0, 0.37, 0.34},
                                          {TitleBarButton::minimize, bar.miniaturizable, 1.0,
                                           0.74, 0.18},
                                          {TitleBarButton::zoom, bar.zoomable, 0.16, 0.79, 0.25}}};
    for (const Light& light : lights) {
        const CGRect f = buttonFrame(light.button);
        const double r = f.size.width / 2;
        cairo_arc(cr, f.origin.x + r, f.origin.y + r, r, 0, 2 * std::numbers::pi);
        if (light.enabled) {
            cairo_set_source_rgb(cr, light.red, light.green, light.blue);
            // `fill_preserve` keeps the circle path, so the stroke below draws the rim on the same
            // circle in the rim colour set next.
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        } else {
            // A button the window does not allow: a grey disc with a faint rim.
            cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
        }
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    if (!bar.title.empty()) {
        const Font font = Font::system(13, FontWeight::bold);
        const std::string title(bar.title);
        const double textWidth = typeface::width(title, font);
        const FontMetrics m = typeface::metrics(font);
        // Centred on the window, kept clear of the buttons.
        const double left = kFirstButtonCentre + 2 * kButtonSpacing + kButtonDiameter;
        // For example, a 400-point bar with a 100-point title puts it at 150. A 200-point bar with
        // the same title would centre it at 50, so it is pushed right to 66.
        const double x = std::max(left, (width - textWidth) / 2);
        const double baseline = kTitleBarHeight / 2 + (m.ascent - m.descent) / 2;
        // The clip runs from 66 to 8 points short of the right edge, so a long title is cut off
        // there. On a bar narrower than 74 points the clip is empty and no title shows.
        cairo_rectangle(cr, left, 0, std::max(0.0, width - left - 8), kTitleBarHeight);
        cairo_clip(cr);
        // When no face is found, cairo keeps whatever face it already had.
        if (auto* face = typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_move_to(cr, x, baseline);
        platform::ui::typeface::showText(cr, title.c_str());
    }
    cairo_restore(cr);
}

void clipToWindowShape(cairo_t* cr, platform::cg::CGSize size) {
    // `cairo_clip` intersects with any clip already set, so this only narrows it.
    roundedRectanglePath(cr, {{0, 0}, size}, kCornerRadius);
    cairo_clip(cr);
}

}  // namespace platform::ui::chrome
