// Fonts of the view toolkit: a size and a weight, or one of the platform's text styles, drawn
// with the DejaVu Sans faces of the "fonts-dejavu-core" package (regular, and bold for semibold
// and heavier), so that text measures the same on every machine. Metrics are unhinted and in
// points: a layout does not depend on the pixel scale it is drawn at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo cairo_t;

namespace platform::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    std::optional<TextStyle> style{};  // the text style it was made from, if any

    // The system font at `size` points.
    static Font system(double size, FontWeight weight = FontWeight::regular) {
        return {size, weight, std::nullopt};
    }
    // A text style: its size and weight on this platform (large title 26, title 22, title 2 17,
    // title 3 15, headline 13 bold, body 13, callout 12, subheadline 11, footnote, caption and
    // caption 2 10).
    static Font textStyle(TextStyle style);
    Font bold() const { return withWeight(FontWeight::bold); }
    Font withWeight(FontWeight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }

    friend bool operator==(const Font&, const Font&) = default;
};

struct FontMetrics {
    double ascent = 0;   // above the baseline
    double descent = 0;  // below the baseline, positive
    double lineHeight = 0;
};

// Measuring and drawing text; safe from any thread.
namespace typeface {
FontMetrics metrics(const Font& font);
// The advance width of `text` on one line, in points.
double width(std::string_view text, const Font& font);
// Where each character of `text` starts on its line, by byte offset (points from the line's
// start; -1 inside a character), and at `text.size()` where the line ends: one pass over a text
// of any length, for finding where to cut it.
std::vector<double> offsets(std::string_view text, const Font& font);
// The cairo face of a font (owned by the process-wide cache); null when the font files cannot
// be loaded, in which case text measures by a fixed advance of 0.6 em per character.
cairo_font_face_t* face(const Font& font);
// The font file used for `font` ("" when none could be loaded).
std::string fontFile(const Font& font);
// Draws `text` at the current point of `cr` with its current face, one drawing of text at a
// time in the process: the faces of the cache are shared by every thread that draws (captures
// draw on the workers), and their glyph caches are not safe to fill from two threads at once.
void showText(cairo_t* cr, const char* text);
}  // namespace typeface

}  // namespace platform::ui
