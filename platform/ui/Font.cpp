#include "platform/ui/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

namespace platform::ui {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

bool isBold(FontWeight w) { return w >= FontWeight::semibold; }

struct FaceCache {
    std::mutex mutex;
    FT_Library library = nullptr;  // guarded by mutex, with everything below
    cairo_font_face_t* faces[2] = {nullptr, nullptr};
    bool tried[2] = {false, false};
    // Widths by (face, size, text): the panel measures the same few titles on every rebuild.
    std::unordered_map<std::string, double> widths;
    std::map<std::pair<int, double>, FontMetrics> metrics;
};

FaceCache& cache() {
    static FaceCache* c = new FaceCache();  // never destroyed: faces outlive every view
    return *c;
}

const char* fileName(bool bold) { return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"; }

cairo_font_face_t* faceLocked(FaceCache& c, bool bold) {
    const int i = bold ? 1 : 0;
    if (c.tried[i]) return c.faces[i];
    c.tried[i] = true;
    if (!c.library && FT_Init_FreeType(&c.library) != 0) return nullptr;
    FT_Face ft = nullptr;
    const std::string path = std::string(kFontFolder) + fileName(bold);
    if (FT_New_Face(c.library, path.c_str(), 0, &ft) != 0) return nullptr;
    c.faces[i] = cairo_ft_font_face_create_for_ft_face(ft, 0);
    return c.faces[i];
}

cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size) {
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    return scaled;
}

}  // namespace

Font Font::textStyle(TextStyle style) {
    auto f = [style](double size, FontWeight w) { return Font{size, w, style}; };
    switch (style) {
        case TextStyle::largeTitle:
            return f(26, FontWeight::regular);
        case TextStyle::title:
            return f(22, FontWeight::regular);
        case TextStyle::title2:
            return f(17, FontWeight::regular);
        case TextStyle::title3:
            return f(15, FontWeight::regular);
        case TextStyle::headline:
            return f(13, FontWeight::bold);
        case TextStyle::body:
            return f(13, FontWeight::regular);
        case TextStyle::callout:
            return f(12, FontWeight::regular);
        case TextStyle::subheadline:
            return f(11, FontWeight::regular);
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            return f(10, FontWeight::regular);
    }
    return {};
}

const char* toString(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
            return "ultraLight";
        case FontWeight::thin:
            return "thin";
        case FontWeight::light:
            return "light";
        case FontWeight::regular:
            return "regular";
        case FontWeight::medium:
            return "medium";
        case FontWeight::semibold:
            return "semibold";
        case FontWeight::bold:
            return "bold";
        case FontWeight::heavy:
            return "heavy";
        case FontWeight::black:
            return "black";
    }
    return "?";
}

std::string Font::description() const {
    static constexpr const char* kStyles[] = {"largeTitle", "title",   "title2",  "title3",
                                              "headline",   "body",    "callout", "subheadline",
                                              "footnote",   "caption", "caption2"};
    std::ostringstream out;
    out << (style ? kStyles[static_cast<int>(*style)] : "system") << " " << size << " "
        << toString(weight);
    return out.str();
}

namespace typeface {

cairo_font_face_t* face(const Font& font) {
    FaceCache& c = cache();
    std::lock_guard lock(c.mutex);
    return faceLocked(c, isBold(font.weight));
}

std::string fontFile(const Font& font) {
    if (!face(font)) return "";
    return std::string(kFontFolder) + fileName(isBold(font.weight));
}

FontMetrics metrics(const Font& font) {
    FaceCache& c = cache();
    std::lock_guard lock(c.mutex);
    const bool bold = isBold(font.weight);
    const auto key = std::pair(bold ? 1 : 0, font.size);
    if (auto it = c.metrics.find(key); it != c.metrics.end()) return it->second;
    FontMetrics m{font.size * 0.93, font.size * 0.24, font.size * 1.17};
    if (cairo_font_face_t* f = faceLocked(c, bold)) {
        cairo_scaled_font_t* scaled = scaledFont(f, font.size);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(scaled, &e);
        cairo_scaled_font_destroy(scaled);
        m = {e.ascent, e.descent, e.height};
    }
    c.metrics.emplace(key, m);
    return m;
}

double width(std::string_view s, const Font& font) {
    if (s.empty()) return 0;
    FaceCache& c = cache();
    const bool bold = isBold(font.weight);
    std::string key;
    key.reserve(s.size() + 24);
    key += bold ? 'b' : 'r';
    key += std::to_string(font.size);
    key += '|';
    key += s;
    std::lock_guard lock(c.mutex);
    if (auto it = c.widths.find(key); it != c.widths.end()) return it->second;
    double w = 0.6 * font.size * static_cast<double>(s.size());
    if (cairo_font_face_t* f = faceLocked(c, bold)) {
        cairo_scaled_font_t* scaled = scaledFont(f, font.size);
        cairo_text_extents_t e;
        const std::string text(s);
        cairo_scaled_font_text_extents(scaled, text.c_str(), &e);
        cairo_scaled_font_destroy(scaled);
        w = e.x_advance;
    }
    if (c.widths.size() > 4096) c.widths.clear();
    c.widths.emplace(std::move(key), w);
    return w;
}

}  // namespace typeface

}  // namespace platform::ui
