/*
 * Loads the DejaVu Sans regular and bold files through FreeType on first use and wraps them as
 * cairo faces in one process-wide cache. From those faces it answers line metrics, advance widths
 * and per-byte start offsets, all using unhinted scaled fonts at an identity transform, so results
 * are in points. One mutex guards the FreeType library, both faces and the width and metric
 * caches, while drawing is serialised by a separate lock in showText. When a face cannot load,
 * every measure falls back to fixed proportions of the font size, and those fallback answers are
 * cached like real ones.
 */
#include "platform/ui/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ui {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Relies on the enum's order: semibold, bold, heavy and black use the bold file, and every lighter
// weight uses the regular one.
bool isBold(FontWeight w) { return w >= FontWeight::semibold; }

struct FaceCache {
    std::mutex mutex;
    FT_Library library = nullptr;  // guarded by mutex, with everything below
    cairo_font_face_t* faces[2] = {nullptr, nullptr};
    // Each slot is tried only once, so a failed load leaves its face null and later calls get null
    // without touching the disk again.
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

// The caller must hold c.mutex. Slot 0 is regular and slot 1 is bold, and the FreeType library is
// created on first need and shared by both faces.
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

// The identity CTM, with hinting of metrics and outlines off, keeps advances from snapping to
// device pixels. Every caller destroys the font it gets.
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

// The style is kept in the Font, so fonts of equal size and weight made from different styles
// (footnote and caption, both 10) compare unequal.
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
    // Reached only for a value outside the enum; it gives the default 13-point regular font with
    // no style.
    return {};
}

namespace typeface {

// This function-local lock is separate from the cache mutex, so measuring never waits on a drawing
// in progress.
void showText(cairo_t* cr, const char* text) {
    static std::mutex drawing;
    std::lock_guard lock(drawing);
    cairo_show_text(cr, text);
}

cairo_font_face_t* face(const Font& font) {
    FaceCache& c = cache();
    std::lock_guard lock(c.mutex);
    return faceLocked(c, isBold(font.weight));
}

// Loads the face if it has not been tried yet, so "" also covers a file that failed to load
// earlier.
std::string fontFile(const Font& font) {
    if (!face(font)) return "";
    return std::string(kFontFolder) + fileName(isBold(font.weight));
}

FontMetrics metrics(const Font& font) {
    FaceCache& c = cache();
    std::lock_guard lock(c.mutex);
    const bool bold = isBold(font.weight);
    // The key is the weight class and the exact size, so sizes that differ only slightly get
    // separate entries.
    const auto key = std::pair(bold ? 1 : 0, font.size);
    if (auto it = c.metrics.find(key); it != c.metrics.end()) return it->second;
    // These are the fallback proportions used when no face loads; at size 10 they give 9.3, 2.4
    // and 11.7.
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

namespace {

// The cache's key of a text: short texts (titles, labels) by their bytes; a long one (an
// outside window title can be any length) by its length and a 64-bit FNV-1a hash of it, so
// that one long text costs the cache a few bytes and not its length.
constexpr std::size_t kLongText = 96;

// For example, bold 13-point "OK" gives "b13.000000|OK", because std::to_string prints a double
// with six decimals. A long text gives 'b' or 'r', then the size, then '#', its byte length, ':'
// and the hash in decimal.
std::string widthKey(std::string_view s, const Font& font) {
    std::string key;
    key.reserve(std::min(s.size(), kLongText) + 48);
    key += isBold(font.weight) ? 'b' : 'r';
    key += std::to_string(font.size);
    if (s.size() <= kLongText) {
        key += '|';
        key += s;
        return key;
    }
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char ch : s) hash = (hash ^ ch) * 0x100000001b3ULL;
    key += '#';
    key += std::to_string(s.size());
    key += ':';
    key += std::to_string(hash);
    return key;
}

}  // namespace

// The key is built before taking the lock, so hashing a long text does not hold the mutex.
double width(std::string_view s, const Font& font) {
    if (s.empty()) return 0;
    FaceCache& c = cache();
    const bool bold = isBold(font.weight);
    std::string key = widthKey(s, font);
    std::lock_guard lock(c.mutex);
    if (auto it = c.widths.find(key); it != c.widths.end()) return it->second;
    // The fallback is 0.6 em per byte: ten bytes at 13 points measure 78.
    double w = 0.6 * font.size * static_cast<double>(s.size());
    if (cairo_font_face_t* f = faceLocked(c, bold)) {
        cairo_scaled_font_t* scaled = scaledFont(f, font.size);
        cairo_text_extents_t e;
        const std::string text(s);
        cairo_scaled_font_text_extents(scaled, text.c_str(), &e);
        cairo_scaled_font_destroy(scaled);
        w = e.x_advance;
    }
    // Past 4096 entries the whole map is emptied rather than evicting one entry, so measuring
    // starts cold again.
    if (c.widths.size() > 4096) c.widths.clear();
    c.widths.emplace(std::move(key), w);
    return w;
}

// The result has size + 1 entries, and -1 marks bytes that do not start a cluster. out[0] is 0
// even for empty text.
std::vector<double> offsets(std::string_view s, const Font& font) {
    std::vector<double> out(s.size() + 1, -1);
    out[0] = 0;
    if (s.empty()) return out;
    FaceCache& c = cache();
    const bool bold = isBold(font.weight);
    std::lock_guard lock(c.mutex);
    cairo_font_face_t* f = faceLocked(c, bold);
    cairo_glyph_t* glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_scaled_font_t* scaled = f ? scaledFont(f, font.size) : nullptr;
    // Glyphs are laid out from origin (0, 0), so each glyph's x is its distance from the line's
    // start. Passing the cluster pointers asks cairo for the mapping from bytes to glyphs.
    const cairo_status_t status =
        scaled ? cairo_scaled_font_text_to_glyphs(scaled, 0, 0, s.data(),
                                                  static_cast<int>(s.size()), &glyphs, &glyphCount,
                                                  &clusters, &clusterCount, &flags)
               : CAIRO_STATUS_NULL_POINTER;
    // On failure every byte is treated as a character start, so that path leaves no -1: "abc" at
    // size 10 gives 0, 6, 12 and 18.
    if (status == CAIRO_STATUS_SUCCESS) {
        // Each cluster starts at its first glyph's position; the end is where the last glyph
        // ends (its advance, the same sum that `width` gives).
        std::size_t byte = 0;
        int glyph = 0;
        for (int i = 0; i < clusterCount; ++i) {
            // A cluster with no glyph left records 0.
            out[byte] = glyph < glyphCount ? glyphs[glyph].x : 0;
            byte += static_cast<std::size_t>(clusters[i].num_bytes);
            glyph += clusters[i].num_glyphs;
        }
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(scaled, glyphs, glyphCount, &e);
        // The end is the first glyph's x plus the total advance, which matches width() for the
        // same text.
        out[s.size()] = glyphCount ? glyphs[0].x + e.x_advance : 0;
        cairo_glyph_free(glyphs);
        cairo_text_cluster_free(clusters);
    } else {
        // No face: the fixed advance of `width`, per byte.
        for (std::size_t i = 0; i <= s.size(); ++i)
            out[i] = 0.6 * font.size * static_cast<double>(i);
    }
    // The scaled font is destroyed on every path, including a failed conversion.
    if (scaled) cairo_scaled_font_destroy(scaled);
    return out;
}

}  // namespace typeface

}  // namespace platform::ui
