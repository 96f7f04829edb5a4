/*
 * Rasterises an application icon into a new side-by-side ARGB image. It fills a rounded square
 * with a vertical gradient of the colour, then centres the first char of name over it in white
 * bold at half the side. The context, pattern and surface are all created and destroyed here. The
 * result comes from imageFromSurface before the surface is released.
 */
#include "sim/AppIcons.h"

#include <cairo.h>

#include <string>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Font.h"

namespace sim {

platform::cf::ImageRef drawAppIcon(std::string_view name, Colour colour, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    const double s = side;
    // The margin is 8% of the side and the corner radius 20%: at 128 pixels, inset 10.24 and r
    // 25.6.
    const double inset = s * 0.08, r = s * 0.2;
    cairo_new_sub_path(cr);
    // The four arcs turn the corners clockwise from the top right, in cairo's y-down angles.
    // close_path joins the last arc to the first.
    cairo_arc(cr, s - inset - r, inset + r, r, -1.5708, 0);
    cairo_arc(cr, s - inset - r, s - inset - r, r, 0, 1.5708);
    cairo_arc(cr, inset + r, s - inset - r, r, 1.5708, 3.14159);
    cairo_arc(cr, inset + r, inset + r, r, 3.14159, 4.71239);
    cairo_close_path(cr);
    // The gradient spans the shape's own height, from its top edge to its bottom edge, not the
    // whole image.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, inset, 0, s - inset);
    // The top is lighter by 0.25 per channel, capped at 1, and the bottom is 80% of the colour. A
    // red of 0.9 gives 1.0 at the top and 0.72 at the bottom.
    cairo_pattern_add_color_stop_rgb(gradient, 0, std::min(1.0, colour.red + 0.25),
                                     std::min(1.0, colour.green + 0.25),
                                     std::min(1.0, colour.blue + 0.25));
    cairo_pattern_add_color_stop_rgb(gradient, 1, colour.red * 0.8, colour.green * 0.8,
                                     colour.blue * 0.8);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // An empty name draws no letter, only the shape.
    if (!name.empty()) {
        const platform::ui::Font font =
            platform::ui::Font::system(s * 0.5, platform::ui::FontWeight::bold);
        const std::string initial(name.substr(0, 1));
        // When no face is found, cairo keeps its current font face.
        if (auto* face = platform::ui::typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, initial.c_str(), &e);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The bearings are subtracted so the glyph's ink box, not its origin, is centred. At side
        // 128, ink 40 wide with x_bearing 2 starts at x 42.
        cairo_move_to(cr, (s - e.width) / 2 - e.x_bearing, (s - e.height) / 2 - e.y_bearing);
        platform::ui::typeface::showText(cr, initial.c_str());
    }
    cairo_destroy(cr);
    auto image = platform::ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace sim
