#include "sim/WindowDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "platform/cg/CGBitmapContext.h"
#include "platform/ui/CairoImage.h"
#include "platform/ui/Font.h"
#include "platform/ui/WindowChrome.h"

namespace sim {

namespace cf = platform::cf;
namespace chrome = platform::ui::chrome;
namespace ui = platform::ui;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

int pixels(double points) {
    if (!(points >= 1)) return 0;  // NaN too
    return static_cast<int>(std::min(std::floor(points), static_cast<double>(kMaxDrawnSide)));
}

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

void drawBody(cairo_t* cr, const DrawnWindow& window, int width, int height) {
    constexpr double top = chrome::kTitleBarHeight;
    setColour(cr, window.colour);
    cairo_rectangle(cr, 0, top, width, height - top);
    cairo_fill(cr);
    // A few lighter lines, so that pictures of one application's windows tell apart by size.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    for (double y = top + 24; y + 12 < height; y += 28) {
        cairo_rectangle(cr, 24, y, std::max(0.0, width * 0.6 - 24), 10);
        cairo_fill(cr);
    }
}

// Words of `text` laid in lines of at most `width` points (a word longer than that on a line
// of its own).
std::vector<std::string> alertLines(const std::string& text, const ui::Font& font, double width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && ui::typeface::width(longer, font) > width) {
            lines.push_back(std::move(line));
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Draws `lines` from `top` down at `x`; answers where the last one ends.
double showAlertLines(cairo_t* cr, const std::vector<std::string>& lines, const ui::Font& font,
                 double x, double top) {
    const ui::FontMetrics m = ui::typeface::metrics(font);
    if (auto* face = ui::typeface::face(font)) cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font.size);
    for (const std::string& line : lines) {
        cairo_move_to(cr, x, top + m.ascent);
        platform::ui::typeface::showText(cr, line.c_str());
        top += m.lineHeight;
    }
    return top;
}

// A system alert: the accessibility icon at the top left, the bold message and the
// informative text beside it, the buttons along the bottom right, the default one in the
// accent colour.
void drawAlert(cairo_t* cr, const AlertContent& alert, int width, int height) {
    constexpr double top = chrome::kTitleBarHeight;
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_rectangle(cr, 0, top, width, height - top);
    cairo_fill(cr);
    // The icon: a white figure on a blue disc.
    const double cx = 44, cy = top + 40, r = 24;
    cairo_set_source_rgb(cr, 0.10, 0.45, 0.93);
    cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, cx, cy - 11, 3.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - 11, cy - 4);
    cairo_line_to(cr, cx + 11, cy - 4);
    cairo_move_to(cr, cx, cy - 4);
    cairo_line_to(cr, cx, cy + 4);
    cairo_line_to(cr, cx - 6, cy + 13);
    cairo_move_to(cr, cx, cy + 4);
    cairo_line_to(cr, cx + 6, cy + 13);
    cairo_stroke(cr);

    const double textX = 84;
    const double textWidth = std::max(40.0, width - textX - 20.0);
    const ui::Font bold = ui::Font::system(13, ui::FontWeight::bold);
    const ui::Font small = ui::Font::system(11);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    double y = showAlertLines(cr, alertLines(alert.message, bold, textWidth), bold, textX, top + 16);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    showAlertLines(cr, alertLines(alert.informative, small, textWidth), small, textX, y + 6);

    // The buttons, the first at the right.
    const ui::Font label = ui::Font::system(13);
    const ui::FontMetrics m = ui::typeface::metrics(label);
    constexpr double kButtonHeight = 22;
    double right = width - 20;
    const double buttonTop = height - 20 - kButtonHeight;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const std::string& title = alert.buttons[i];
        const double w = std::max(72.0, ui::typeface::width(title, label) + 24);
        const platform::cg::CGRect frame{{right - w, buttonTop}, {w, kButtonHeight}};
        ui::roundedRectanglePath(cr, frame, 6);
        if (i == 0) {
            cairo_set_source_rgb(cr, 0.0, 0.48, 1.0);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
        } else {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        }
        if (auto* face = ui::typeface::face(label)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, label.size);
        cairo_move_to(cr, frame.origin.x + (w - ui::typeface::width(title, label)) / 2,
                      buttonTop + kButtonHeight / 2 + (m.ascent - m.descent) / 2);
        platform::ui::typeface::showText(cr, title.c_str());
        right -= w + 12;
    }
}

}  // namespace

Colour colourForName(std::string_view name, std::span<const Colour> avoid) {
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
    for (std::size_t step = 0; step < kPalette.size(); ++step) {
        const Colour& c = kPalette[(hash + step) % kPalette.size()];
        if (std::find(avoid.begin(), avoid.end(), c) == avoid.end()) return c;
    }
    return kPalette[hash % kPalette.size()];
}

DrawnWindow drawnWindow(const WindowState& w, const Colour& colour, double scale) {
    DrawnWindow drawn{w.title.value_or(""), w.frame.size.width, w.frame.size.height, colour, scale};
    drawn.closable = w.closeButtonID.has_value();
    drawn.miniaturizable = w.minimizeButtonID.has_value();
    drawn.zoomable = w.zoomButtonID.has_value();
    drawn.alert = w.alert;
    return drawn;
}

cf::ImageRef drawWindow(const DrawnWindow& window) {
    const double scale = window.scale >= 1 && window.scale <= 4 ? window.scale : 1;
    const int width = pixels(window.width);
    const int height = pixels(window.height);
    if (width == 0 || height == 0) return nullptr;
    auto side = [](std::size_t asked, int own) {
        if (asked == 0) return own;
        return static_cast<int>(std::min<std::size_t>(asked, kMaxDrawnSide));
    };
    const int imageWidth = side(window.imageWidth, static_cast<int>(width * scale));
    const int imageHeight = side(window.imageHeight, static_cast<int>(height * scale));
    // The window is drawn at its own size (stretched along a side where the image is larger),
    // then shrunk into the image by the platform's area average.
    const int pixelWidth = std::max(imageWidth, static_cast<int>(width * scale));
    const int pixelHeight = std::max(imageHeight, static_cast<int>(height * scale));
    // Cairo's ARGB32 pixels are premultiplied 32-bit words, which in memory on a little-endian
    // machine are the bytes B, G, R, A: the image's own layout. Cairo draws straight into the
    // image's bytes, so a capture at the window's size costs one frame of memory, not two and a
    // copy.
    static_assert(std::endian::native == std::endian::little);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    if (stride <= 0) return nullptr;
    // One window is drawn at a time in the process: captures draw on the workers, and cairo
    // hands its contexts, clips and glyphs between threads through pools of its own.
    static std::mutex drawing;
    std::unique_lock drawingLock(drawing);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(stride) *
                                   static_cast<std::size_t>(pixelHeight));
    Surface surface(cairo_image_surface_create_for_data(bgra.data(), CAIRO_FORMAT_ARGB32,
                                                        pixelWidth, pixelHeight, stride),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        cairo_scale(cr.get(), pixelWidth / static_cast<double>(width),
                    pixelHeight / static_cast<double>(height));
        if (window.alert) {
            drawAlert(cr.get(), *window.alert, width, height);
        } else {
            drawBody(cr.get(), window, width, height);
        }
        chrome::drawTitleBar(cr.get(), width,
                             {.title = window.alert ? std::string_view() : window.title,
                              .closable = window.closable,
                              .miniaturizable = window.miniaturizable,
                              .zoomable = window.zoomable});
    }
    cairo_surface_flush(surface.get());
    surface.reset();
    drawingLock.unlock();
    if (pixelWidth == imageWidth && pixelHeight == imageHeight) {
        return cf::Image::create(static_cast<std::size_t>(pixelWidth),
                                 static_cast<std::size_t>(pixelHeight),
                                 static_cast<std::size_t>(stride), std::move(bgra));
    }
    const auto w = static_cast<std::size_t>(imageWidth);
    const auto h = static_cast<std::size_t>(imageHeight);
    const std::size_t rowBytes = w * 4;
    std::vector<std::uint8_t> small(rowBytes * h);
    platform::cg::areaAverage(bgra.data(), static_cast<std::size_t>(pixelWidth),
                              static_cast<std::size_t>(pixelHeight),
                              static_cast<std::size_t>(stride), 4, small.data(), w, h, rowBytes);
    return cf::Image::create(w, h, rowBytes, std::move(small));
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
