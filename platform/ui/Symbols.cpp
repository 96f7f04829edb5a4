/*
 * Draws the named symbols with cairo as vector paths. A static table maps each name to a drawing
 * function that works in a unit square through `Pen`. `drawSymbol` looks the name up, maps the
 * unit square onto the largest square centred in the box, and runs the function inside a pushed
 * group. The stroke width comes from the font weight through `lineWidth` and is in units of the
 * square, so it scales with the symbol. The group lets a drawing erase parts of its own fill, and
 * lets the colour's alpha apply once to the finished symbol.
 */
#include "platform/ui/Symbols.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

namespace platform::ui {

namespace {

constexpr double kPi = std::numbers::pi;

// Draws in unit coordinates: (0, 0) top left, (1, 1) bottom right of the box.
struct Pen {
    // Borrowed context. `drawSymbol` has already translated and scaled it, so one unit is the side
    // of the square.
    cairo_t* cr;
    // Applied at each stroke while the scale is in force: 0.1 on a 30-point square is 3 points.
    double line;  // stroke width in units

    void move(double x, double y) { cairo_move_to(cr, x, y); }
    void lineTo(double x, double y) { cairo_line_to(cr, x, y); }
    // Caps, joins and width are set on every stroke, so each drawing gets the same line style
    // whatever the context held before.
    void stroke() {
        cairo_set_line_width(cr, line);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    void segment(double x0, double y0, double x1, double y1) {
        move(x0, y0);
        lineTo(x1, y1);
        stroke();
    }
    // An arrow head at (x, y) pointing along (dx, dy) (unit vector).
    void head(double x, double y, double dx, double dy, double size) {
        // (px, py) is (dx, dy) turned a quarter turn. Each wing ends `size` back along the
        // direction and `size` to one side, so the two wings meet at the tip at a right angle.
        const double px = -dy, py = dx;
        move(x - dx * size + px * size, y - dy * size + py * size);
        lineTo(x, y);
        lineTo(x - dx * size - px * size, y - dy * size - py * size);
        stroke();
    }
    // A full turn from angle 0 that only adds to the path: a filled circle needs `cairo_fill` and
    // an outline needs `stroke`.
    void circle(double cx, double cy, double r) { cairo_arc(cr, cx, cy, r, 0, 2 * kPi); }
    // Cuts the following strokes out of what was drawn.
    void knockOut() { cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); }
};

void diagonalArrows(Pen& p, bool outward) {
    // a and b are the corner ends of the two shafts and `inner` is their end near the centre. d is
    // each component of a unit vector along the diagonal.
    const double a = 0.16, b = 0.84, inner = 0.42, head = 0.2;
    const double d = std::sqrt(0.5);
    // Outward puts the heads at the corners (0.16 and 0.84), pointing away from the centre. Inward
    // puts them at 0.42 and 0.58, pointing toward it.
    if (outward) {
        p.segment(inner, inner, a, a);
        p.head(a, a, -d, -d, head);
        p.segment(1 - inner, 1 - inner, b, b);
        p.head(b, b, d, d, head);
    } else {
        p.segment(a, a, inner, inner);
        p.head(inner, inner, d, d, head);
        p.segment(b, b, 1 - inner, 1 - inner);
        p.head(1 - inner, 1 - inner, -d, -d, head);
    }
}

using Drawing = std::function<void(Pen&)>;

// Built once, on the first call. `std::less<>` lets `find` and `contains` take a
// `std::string_view` without making a string.
const std::map<std::string, Drawing, std::less<>>& drawings() {
    static const std::map<std::string, Drawing, std::less<>> table = {
        {"xmark",
         [](Pen& p) {
             p.segment(0.2, 0.2, 0.8, 0.8);
             p.segment(0.8, 0.2, 0.2, 0.8);
         }},
        {"minus", [](Pen& p) { p.segment(0.18, 0.5, 0.82, 0.5); }},
        {"checkmark",
         [](Pen& p) {
             p.move(0.18, 0.54);
             p.lineTo(0.4, 0.76);
             p.lineTo(0.82, 0.26);
             p.stroke();
         }},
        {"chevron.up.chevron.down",
         [](Pen& p) {
             p.move(0.3, 0.4);
             p.lineTo(0.5, 0.2);
             p.lineTo(0.7, 0.4);
             p.stroke();
             p.move(0.3, 0.6);
             p.lineTo(0.5, 0.8);
             p.lineTo(0.7, 0.6);
             p.stroke();
         }},
        {"plus",
         [](Pen& p) {
             p.segment(0.18, 0.5, 0.82, 0.5);
             p.segment(0.5, 0.18, 0.5, 0.82);
         }},
        {"arrow.up.left.and.arrow.down.right", [](Pen& p) { diagonalArrows(p, true); }},
        {"arrow.down.right.and.arrow.up.left", [](Pen& p) { diagonalArrows(p, false); }},
        {"checkmark.circle.fill",
         [](Pen& p) {
             p.circle(0.5, 0.5, 0.46);
             cairo_fill(p.cr);
             // The check is stroked with CLEAR after the disc is filled, so it shows as a
             // transparent cut through the disc.
             p.knockOut();
             p.move(0.3, 0.52);
             p.lineTo(0.45, 0.67);
             p.lineTo(0.72, 0.36);
             p.stroke();
         }},
        {"exclamationmark.circle.fill",
         [](Pen& p) {
             p.circle(0.5, 0.5, 0.46);
             cairo_fill(p.cr);
             p.knockOut();
             p.segment(0.5, 0.26, 0.5, 0.56);
             p.circle(0.5, 0.72, 0.05);
             cairo_fill(p.cr);
         }},
        {"rectangle.on.rectangle",
         [](Pen& p) {
             // The front card is stroked as a full outline. The back card shows only as its left
             // and bottom edges, 0.2 left of and 0.15 below the front one.
             cairo_rectangle(p.cr, 0.3, 0.2, 0.6, 0.45);
             p.stroke();
             p.move(0.1, 0.4);
             p.lineTo(0.1, 0.8);
             p.lineTo(0.7, 0.8);
             p.stroke();
         }},
        {"lock.shield",
         [](Pen& p) {
             p.move(0.5, 0.08);
             p.lineTo(0.88, 0.22);
             p.lineTo(0.84, 0.6);
             p.lineTo(0.5, 0.92);
             p.lineTo(0.16, 0.6);
             p.lineTo(0.12, 0.22);
             // Closing the path makes the join at the top round like the others, instead of two
             // capped ends.
             cairo_close_path(p.cr);
             p.stroke();
             cairo_rectangle(p.cr, 0.36, 0.46, 0.28, 0.2);
             cairo_fill(p.cr);
             // Upper half of a circle: in cairo's y-down space, angles π to 2π pass through 3π/2,
             // which is the top.
             cairo_arc(p.cr, 0.5, 0.44, 0.09, kPi, 2 * kPi);
             p.stroke();
         }},
        {"xmark.circle.fill",
         [](Pen& p) {
             p.circle(0.5, 0.5, 0.46);
             cairo_fill(p.cr);
             p.knockOut();
             p.segment(0.34, 0.34, 0.66, 0.66);
             p.segment(0.66, 0.34, 0.34, 0.66);
         }},
        {"record.circle.fill",
         [](Pen& p) {
             p.circle(0.5, 0.5, 0.46);
             cairo_fill(p.cr);
             p.knockOut();
             // Clears a disc of radius 0.3, then switches back to OVER so that the 0.2 disc is
             // painted. The result is a ring and a centre dot with a transparent gap between them.
             p.circle(0.5, 0.5, 0.3);
             cairo_fill(p.cr);
             cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
             p.circle(0.5, 0.5, 0.2);
             cairo_fill(p.cr);
         }},
        {"exclamationmark.triangle.fill",
         [](Pen& p) {
             p.move(0.5, 0.08);
             p.lineTo(0.96, 0.9);
             p.lineTo(0.04, 0.9);
             cairo_close_path(p.cr);
             cairo_fill(p.cr);
             p.knockOut();
             p.segment(0.5, 0.36, 0.5, 0.6);
             // The dot's radius follows the stroke width: 0.06 at the regular weight's 0.1.
             p.circle(0.5, 0.75, p.line * 0.6);
             cairo_fill(p.cr);
         }},
        {"lock.fill",
         [](Pen& p) {
             cairo_rectangle(p.cr, 0.18, 0.45, 0.64, 0.5);
             cairo_fill(p.cr);
             // Shackle: the upper half-circle of radius 0.2 about (0.5, 0.36). Its ends are at x
             // 0.3 and 0.7, where the two legs run down into the body's top edge at 0.45.
             cairo_arc(p.cr, 0.5, 0.36, 0.2, kPi, 2 * kPi);
             p.move(0.3, 0.36);
             p.lineTo(0.3, 0.46);
             p.move(0.7, 0.36);
             p.lineTo(0.7, 0.46);
             p.stroke();
             cairo_arc(p.cr, 0.5, 0.36, 0.2, kPi, 2 * kPi);
             p.stroke();
         }},
        {"square.stack.3d.up",
         [](Pen& p) {
             for (int i = 0; i < 3; ++i) {
                 // Three diamonds, each 0.3 tall, with tops at y 0.22, 0.42 and 0.62. Each
                 // overlaps the next by 0.1, and the last ends at 0.92.
                 const double y = 0.22 + 0.2 * i;
                 p.move(0.5, y);
                 p.lineTo(0.9, y + 0.15);
                 p.lineTo(0.5, y + 0.3);
                 p.lineTo(0.1, y + 0.15);
                 cairo_close_path(p.cr);
                 p.stroke();
             }
         }},
        {"accessibility",
         [](Pen& p) {
             p.circle(0.5, 0.5, 0.44);
             p.stroke();
             p.circle(0.5, 0.3, 0.07);
             cairo_fill(p.cr);
             p.segment(0.3, 0.42, 0.7, 0.42);
             p.segment(0.5, 0.42, 0.5, 0.6);
             p.segment(0.5, 0.6, 0.38, 0.78);
             p.segment(0.5, 0.6, 0.62, 0.78);
         }},
        {"gearshape",
         [](Pen& p) {
             for (int i = 0; i < 8; ++i) {
                 // Eight teeth 45° apart, each a radial stroke from the rim at 0.3 out to 0.44.
                 const double a = i * kPi / 4;
                 p.segment(0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a),
                           0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a));
             }
             p.circle(0.5, 0.5, 0.3);
             p.stroke();
             p.circle(0.5, 0.5, 0.12);
             p.stroke();
         }},
    };
    return table;
}

// Stroke width in units of the square, rising with the weight. The return after the switch covers
// a value outside the enumeration.
double lineWidth(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
        case FontWeight::thin:
            return 0.06;
        case FontWeight::light:
            return 0.08;
        case FontWeight::regular:
            return 0.1;
        case FontWeight::medium:
            return 0.115;
        case FontWeight::semibold:
            return 0.13;
        case FontWeight::bold:
            return 0.15;
        case FontWeight::heavy:
        case FontWeight::black:
            return 0.18;
    }
    return 0.1;
}

}  // namespace

bool isKnownSymbol(std::string_view name) { return drawings().contains(name); }

bool drawSymbol(cairo_t* cr, std::string_view name, const CGRect& box, RGBA colour,
                FontWeight weight) {
    const auto it = drawings().find(name);
    // For an unknown name nothing is drawn, and the caller learns this from false.
    if (it == drawings().end()) return false;
    // The symbol is square: a 40×20 box gives side 20, placed 10 in from the left and at the top.
    const double side = std::min(box.size.width, box.size.height);
    // `!(side > 0)` also catches NaN. The name is known, so true is returned even though nothing
    // is drawn.
    if (!(side > 0)) return true;
    cairo_save(cr);
    // The save lets transform, source and operator be restored afterwards. The group keeps CLEAR
    // strokes from erasing what is already on the surface.
    cairo_push_group(cr);
    cairo_translate(cr, box.origin.x + (box.size.width - side) / 2,
                    box.origin.y + (box.size.height - side) / 2);
    cairo_scale(cr, side, side);
    // Opaque inside the group, so the colour does not build up where strokes overlap (the crossing
    // of "xmark"). The alpha is applied once, when the group is painted.
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, 1);
    Pen pen{cr, lineWidth(weight)};
    it->second(pen);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, colour.alpha);
    cairo_restore(cr);
    return true;
}

}  // namespace platform::ui
