/*
 * Composes the main display's picture on one cairo image at scale pixels per point. The wallpaper
 * comes first, then the lock screen when locked, then the window server's stack walked in reverse.
 * The strip and the menu bar are each slipped in once, before the first entry whose level rises
 * above theirs, and the pointer goes last. Screen coordinates (wallpaper, lock screen, menu bar)
 * and global coordinates (windows, strip, pointer) share the context: global() pushes a
 * translation that menuBarAt pops and re-pushes, and the last restore pops. Own windows copy the
 * pixels already composed behind them as a backdrop for their content.
 */
#include "sim/DesktopPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "platform/cg/CGWindowLevel.h"
#include "platform/ui/CairoImage.h"
#include "platform/ui/Font.h"
#include "sim/AppIcons.h"
#include "sim/Records.h"
#include "sim/WindowDrawing.h"
#include "sim/windowserver/OwnWindows.h"

namespace sim {

namespace cf = platform::cf;
namespace ui = platform::ui;
using platform::cg::CGPoint;
using platform::cg::CGRect;

namespace {

// This is the corner radius used for another application's window: its shadow, its clip and its
// rounded outline.
constexpr double kWindowCorner = 10;
// How far a window's shadow reaches beyond its frame, and the margin kept around an own window
// for its material's blur.
constexpr double kShadowReach = 40;

void roundedRect(cairo_t* cr, const CGRect& r, double radius) {
    ui::roundedRectanglePath(cr, r, radius);
}

// A diagonal three-stop sky is painted over the whole screen, then two translucent hill layers go
// over it, the farther one first.
void drawWallpaper(cairo_t* cr, double w, double h) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, w * 0.3, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.13, 0.19, 0.42);
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.42, 0.30, 0.62);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.93, 0.55, 0.45);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Two soft ranges of hills.
    const double layers[2][4] = {{0.62, 0.10, 0.17, 0.34}, {0.74, 0.07, 0.12, 0.24}};
    // Each layer row holds a baseline as a fraction of the height, then its colour. At x 0 on a
    // 900-point screen, both sines of layer 0 are 0, so the first hill point lies at 558.
    for (int i = 0; i < 2; ++i) {
        cairo_move_to(cr, 0, h);
        // Hills are sampled every 8 points. The closing line to (w,h) covers any remainder after
        // the last sample.
        for (double x = 0; x <= w; x += 8) {
            const double y = h * layers[i][0] + std::sin(x / w * 6.3 + i * 1.7) * h * 0.05 +
                             std::sin(x / w * 17 + i) * h * 0.015;
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, layers[i][1], layers[i][2], layers[i][3], 0.85);
        cairo_fill(cr);
    }
}

// This is a translucent white band across the full width. All its text shares baseline 17.
void drawMenuBar(cairo_t* cr, double w, const std::string& frontName, const std::string& clock) {
    cairo_rectangle(cr, 0, 0, w, kMenuBarHeight);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);
    const ui::Font bold = ui::Font::system(13, ui::FontWeight::bold);
    const ui::Font regular = ui::Font::system(13);
    auto show = [&](const ui::Font& font, double x, const std::string& text) {
        if (auto* face = ui::typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        cairo_move_to(cr, x, 17);
        platform::ui::typeface::showText(cr, text.c_str());
    };
    cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
    cairo_arc(cr, 20, kMenuBarHeight / 2, 6, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // The front application's menus; none while no application owns the menu bar.
    if (!frontName.empty()) {
        show(bold, 38, frontName);
        // The menu titles start 20 points past the bold name: a name 60 points wide puts them at x
        // 118.
        const double x = 38 + ui::typeface::width(frontName, bold) + 20;
        show(regular, x, "File    Edit    View    Window    Help");
    }
    // The clock is right-aligned, 16 points in from the right edge.
    show(regular, w - 16 - ui::typeface::width(clock, regular), clock);
}

// Each fill covers the smaller ones inside it, so opacity accumulates toward the frame. Every ring
// is shifted 8 points down.
void drawShadow(cairo_t* cr, const CGRect& r, double radius, double strength) {
    // Concentric rounded rectangles of falling opacity: a soft shadow without a blur pass.
    for (int i = 12; i >= 1; --i) {
        const double grow = i * 1.6;
        roundedRect(cr,
                    {{r.origin.x - grow, r.origin.y - grow + 8},
                     {r.size.width + 2 * grow, r.size.height + 2 * grow}},
                    radius + grow);
        // At strength 0.35, the outermost ring (i 12) has alpha about 0.0022 and the innermost (i
        // 1) about 0.027.
        cairo_set_source_rgba(cr, 0, 0, 0, strength / 12.0 * (1.0 - i / 13.0));
        cairo_fill(cr);
    }
}

// The image is in pixels. Scaling by 1/scale maps it back onto frame's points, so a 500-point
// frame at scale 2 takes a 1000-pixel image. When no surface comes back, nothing is drawn.
void paintImage(cairo_t* cr, const cf::ImageRef& image, const CGRect& frame, double scale,
                double alpha) {
    cairo_surface_t* surface = ui::surfaceFromImage(image);
    if (!surface) return;
    cairo_save(cr);
    cairo_translate(cr, frame.origin.x, frame.origin.y);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

bool inStrip(const std::vector<StripTile>& strip, platform::cg::CGWindowID id) {
    for (const StripTile& tile : strip) {
        if (std::find(tile.windows.begin(), tile.windows.end(), id) != tile.windows.end())
            return true;
    }
    return false;
}

// Whether anything of `r` and its shadow shows on the screen: what lies far off it is not drawn,
// so no drawing reaches coordinates beyond what the rasteriser represents.
bool shows(const CGRect& r, const CGRect& screen) {
    // The rect is grown by the shadow reach on every side before the test. A frame ending 30
    // points left of the screen still counts, because its grown edge reaches 10 points in.
    return platform::cg::CGRectIntersectsRect(
        platform::cg::CGRectInset(r, -kShadowReach, -kShadowReach), screen);
}

// One window of another application, when it shows.
void drawApplicationWindow(cairo_t* cr, const World& world, platform::cg::CGWindowID id,
                           const std::vector<StripTile>& strip, const CGRect& screen,
                           double scale) {
    // Windows that belong to a strip group are drawn only in the strip, never on the stage.
    if (!world.windowServer().isOnScreen(id) || inStrip(strip, id)) return;
    const auto w = world.window(id);
    const auto p = w ? world.process(w->pid) : std::nullopt;
    if (!w || !p || w->fullScreen || !shows(w->frame, screen)) return;
    auto image = drawWindow(drawnWindow(*w, p->colour, scale));
    if (!image) return;
    // The shadow is drawn before the clip so that it falls outside the frame. The window's own
    // alpha then applies only to its content.
    drawShadow(cr, w->frame, kWindowCorner, 0.35);
    cairo_save(cr);
    roundedRect(cr, w->frame, kWindowCorner);
    cairo_clip(cr);
    paintImage(cr, image, w->frame, scale, w->alpha);
    cairo_restore(cr);
}

void drawStrip(cairo_t* cr, const World& world, const std::vector<StripTile>& strip) {
    for (const StripTile& tile : strip) {
        // Up to three windows of the group, stacked and turned slightly, the front one last.
        const std::size_t n = std::min<std::size_t>(3, tile.windows.size());
        // k counts down, so the group's front window (index 0) is painted last. Each one further
        // back is 8% of the tile narrower, 6 points further right and 4 points higher. In a
        // 200-point tile, k 0 is 180 wide and k 2 is 148.
        for (std::size_t k = n; k-- > 0;) {
            const auto w = world.window(tile.windows[k]);
            const auto p = w ? world.process(w->pid) : std::nullopt;
            if (!w || !p) continue;
            // max(1, width) keeps a zero-width frame from dividing by zero.
            const double aspect = w->frame.size.height / std::max(1.0, w->frame.size.width);
            const double width = tile.frame.size.width * (0.9 - 0.08 * k);
            const double height = std::min(tile.frame.size.height * 0.8, width * aspect);
            const CGRect r{{tile.frame.origin.x + 6 * k + 4,
                            tile.frame.origin.y + (tile.frame.size.height - height) / 2 - 4 * k},
                           {width, height}};
            cairo_save(cr);
            cairo_translate(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
            // The rotation is about r's centre. The second translate makes the rotated r's top
            // left the local origin.
            cairo_rotate(cr, 0.12);
            cairo_translate(cr, -r.size.width / 2, -r.size.height / 2);
            const CGRect local{{0, 0}, r.size};
            drawShadow(cr, local, 4, 0.25);
            roundedRect(cr, local, 4);
            cairo_clip(cr);
            if (auto image = drawWindow(drawnWindow(*w, p->colour))) {
                cairo_surface_t* s = ui::surfaceFromImage(image);
                // The window is drawn at default scale and stretched into r. The GOOD filter
                // smooths the reduction.
                cairo_scale(cr, r.size.width / static_cast<double>(image->width()),
                            r.size.height / static_cast<double>(image->height()));
                cairo_set_source_surface(cr, s, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_surface_destroy(s);
            }
            cairo_restore(cr);
        }
        // An empty group gets no icon. The icon is that of the front window's process.
        if (n == 0) continue;
        if (const auto w = world.window(tile.windows[0])) {
            // p->icon only decides whether an icon is drawn. The icon itself is redrawn from name
            // and colour at 64 pixels and shrunk to 28 points, overhanging the tile's left by 6.
            if (const auto p = world.process(w->pid); p && p->icon) {
                auto icon = drawAppIcon(p->name, p->colour, 64);
                const CGRect r{
                    {tile.frame.origin.x - 6, tile.frame.origin.y + tile.frame.size.height - 30},
                    {28, 28}};
                cairo_save(cr);
                cairo_translate(cr, r.origin.x, r.origin.y);
                cairo_scale(cr, 28.0 / 64, 28.0 / 64);
                cairo_surface_t* s = ui::surfaceFromImage(icon);
                cairo_set_source_surface(cr, s, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_surface_destroy(s);
                cairo_restore(cr);
            }
        }
    }
}

// One of the application's own windows; over the lock screen only one that may show without
// login.
void drawOwnWindow(cairo_t* cr, cairo_surface_t* target, const OwnWindows& own,
                   platform::cg::CGWindowID number, const CGRect& screen, double scale,
                   bool locked) {
    const auto window = own.window(number);
    if (!window || !window->state.visible) return;
    if (locked && !window->state.visibleWithoutLogin) return;
    // The alpha is read from its track at the runtime's current time. A fully transparent window
    // costs nothing, not even its shadow.
    const double alpha = std::clamp(window->state.alpha.at(platform::runtime::now()), 0.0, 1.0);
    if (alpha <= 0) return;
    // The content is held weakly. A window whose content is gone is skipped.
    auto content = window->content.lock();
    if (!content) return;
    const CGRect g = own.globalFrame(window->state);
    if (!shows(g, screen)) return;
    if (window->state.hasShadow) drawShadow(cr, g, 12, 0.3 * alpha);
    // What lies behind the window, with a margin for the materials' blur (the picture's pixels
    // start at the screen's origin).
    constexpr double kMargin = kShadowReach;
    const CGRect region{{g.origin.x - kMargin, g.origin.y - kMargin},
                        {g.size.width + 2 * kMargin, g.size.height + 2 * kMargin}};
    // Pending drawing on the target is flushed before its pixels are copied into the backdrop.
    cairo_surface_flush(target);
    // A 300 by 200 window grows to a 380 by 280 region, which is 760 by 560 pixels at scale 2.
    const int pw = static_cast<int>(std::ceil(region.size.width * scale));
    const int ph = static_cast<int>(std::ceil(region.size.height * scale));
    cairo_surface_t* behind = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    // If the backdrop cannot be made, the content is not drawn, though the shadow already has
    // been.
    if (cairo_surface_status(behind) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(behind);
        return;
    }
    cairo_t* b = cairo_create(behind);
    // This shifts the target so the region's top left lands at the backdrop's origin. With the
    // screen at (0,0), region origin (60,80) and scale 2, target pixel (120,160) becomes backdrop
    // pixel (0,0).
    cairo_set_source_surface(b, target, -(region.origin.x - screen.origin.x) * scale,
                             -(region.origin.y - screen.origin.y) * scale);
    cairo_paint(b);
    cairo_destroy(b);
    // The window's own origin lies kMargin points into the backdrop image, which is in pixels at
    // scale.
    ui::Backdrop backdrop{ui::imageFromSurface(behind), {kMargin, kMargin}, scale};
    cairo_surface_destroy(behind);
    auto image = content->renderContent(scale, &backdrop);
    if (image) paintImage(cr, image, g, scale, alpha);
}

// This draws an arrow with its tip at p, filled black with a 1.2-point white outline.
void drawPointer(cairo_t* cr, CGPoint p) {
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 17);
    cairo_line_to(cr, 4.2, 13);
    cairo_line_to(cr, 7.2, 19.5);
    cairo_line_to(cr, 9.6, 18.4);
    cairo_line_to(cr, 6.7, 12.1);
    cairo_line_to(cr, 12, 12);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

cf::ImageRef drawDesktop(const World& world, const DesktopPictureOptions& options) {
    const auto displays = world.displays().all();
    // With no displays, the default display frame is drawn.
    const CGRect screen = displays.empty() ? kDefaultDisplayFrame : displays.front().frame;
    // Scale is held between 1 and 4: 0.5 draws at 1 and 8 at 4.
    const double scale = std::clamp(options.scale, 1.0, 4.0);
    // Sizes are truncated: 1440 by 900 points at 1.5 gives 2160 by 1350 pixels.
    const int width = static_cast<int>(screen.size.width * scale);
    const int height = static_cast<int>(screen.size.height * scale);
    if (width <= 0 || height <= 0) return nullptr;
    // The image refused (too large for memory or for the rasteriser): nothing to draw on.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    // From here on, all drawing is in points.
    cairo_scale(cr, scale, scale);
    // The wallpaper, the lock screen and the menu bar belong to the screen and are drawn in its
    // coordinates; windows, the strip and the pointer in global ones.
    auto global = [&] {
        // Each call pushes a cairo state that a later restore must pop.
        cairo_save(cr);
        cairo_translate(cr, -screen.origin.x, -screen.origin.y);
    };
    drawWallpaper(cr, screen.size.width, screen.size.height);
    const bool locked = world.session().locked();
    std::string frontName;
    if (const auto front = world.frontmost()) {
        // A background agent in front (the system's prompt) takes no menu bar.
        const auto p = world.process(*front);
        // When the frontmost process is prohibited, frontName stays empty, and the menu bar is
        // drawn without menus.
        if (p && p->policy != platform::appkit::NSApplicationActivationPolicyProhibited)
            frontName = p->name;
    }
    // The menu bar lies at its level in the one stack: over the windows below it, under those
    // above it (the status items and menus). Over the lock screen there is none.
    const std::int32_t menuBarLevel =
        platform::cg::CGWindowLevelForKey(platform::cg::kCGMainMenuWindowLevelKey);
    // While locked, the flag starts set, so menuBarAt never draws; the strip's flag works the same
    // way.
    bool menuBar = locked;
    auto menuBarAt = [&](std::int32_t level) {
        // The menu bar is drawn once, before the first entry above the main-menu level. The
        // restore drops the global translation so the bar is drawn in screen coordinates, and
        // global() then re-enters it.
        if (menuBar || level <= menuBarLevel) return;
        cairo_restore(cr);
        drawMenuBar(cr, screen.size.width, frontName, options.clock);
        global();
        menuBar = true;
    };
    // The lock screen is drawn before global() so that it lands in screen coordinates.
    if (locked) drawLockScreen(cr, screen.size, options.clock);
    global();
    // The strip lies over the windows of the stage and under every higher level (Kernel.h).
    bool strip = locked;
    auto stripAt = [&](std::int32_t level) {
        if (strip || level <= kStripAboveLevel) return;
        drawStrip(cr, world, options.strip);
        strip = true;
    };
    // Without own windows, own entries in the stack are skipped.
    const auto own = world.windowServer().ownWindows();
    const auto stack = world.windowServer().stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        stripAt(it->level);
        menuBarAt(it->level);
        if (!it->own) {
            // While locked, application windows are left out. Own windows are filtered inside
            // drawOwnWindow.
            if (!locked) drawApplicationWindow(cr, world, it->number, options.strip, screen, scale);
        } else if (own) {
            // The surface is passed so the window can copy what is already composed. Windows
            // behind it must therefore have been drawn first, which the back-to-front walk
            // ensures.
            drawOwnWindow(cr, surface, *own, it->number, screen, scale, locked);
        }
    }
    // If no entry rises above their levels, the strip and the menu bar are drawn here, on top of
    // everything.
    stripAt(std::numeric_limits<std::int32_t>::max());
    menuBarAt(std::numeric_limits<std::int32_t>::max());
    // The pointer is tested as an empty rect at its point, so the shadow margin lets it show
    // slightly off-screen.
    if (options.pointer && shows({*options.pointer, {0, 0}}, screen))
        drawPointer(cr, *options.pointer);
    // This pops the last global() state.
    cairo_restore(cr);
    cairo_destroy(cr);
    auto image = ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace sim
