/*
 * Builds NSImage objects from two sources: image resources found through the installed bundle
 * backend, and system symbols drawn with cairo into a square bitmap. Both resource entry points
 * share one helper that answers null for a name that is not a plain resource name, for a missing
 * backend and for any miss. The symbol path renders at twice its point size and marks the result
 * as a template.
 */
#include "platform/appkit/NSImage.h"

#include <cairo.h>

#include <utility>

#include "platform/foundation/NSBundle.h"
#include "platform/ui/CairoImage.h"
#include "platform/ui/Symbols.h"

namespace platform::appkit {

namespace {

constexpr double kSymbolSize = 16;
constexpr double kSymbolScale = 2;  // pixels per point of a symbol's bitmap

std::shared_ptr<NSImage> bundleImage(std::string_view name) {
    if (!foundation::isPlainResourceName(name)) return nullptr;
    const auto backend = foundation::installedBundleBackend();
    if (!backend) return nullptr;
    auto found = backend->imageResource(name);
    // A resource that is found but carries no bitmap counts as a miss.
    if (!found || !found->bitmap) return nullptr;
    return std::make_shared<NSImage>(std::move(found->bitmap),
                                     cg::CGSize{found->width, found->height});
}

}  // namespace

std::shared_ptr<NSImage> NSImage::imageNamed(std::string_view name) { return bundleImage(name); }

std::shared_ptr<NSImage> imageForResource(const foundation::NSBundle&, std::string_view name) {
    return bundleImage(name);
}

std::shared_ptr<NSImage> NSImage::imageWithSystemSymbolName(
    std::string_view name, std::optional<std::string> accessibilityDescription) {
    if (!platform::ui::isKnownSymbol(name)) return nullptr;
    // 16 points times 2 gives a 32-pixel square, while the image below keeps a size of 16 points,
    // so it draws at two pixels per point.
    const int side = static_cast<int>(kSymbolSize * kSymbolScale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    // The symbol is drawn opaque black; as a template image only its alpha counts, so the colour
    // does not show.
    platform::ui::drawSymbol(cr, name, {{0, 0}, {double(side), double(side)}}, {0, 0, 0, 1},
                             platform::ui::FontWeight::regular);
    // The context is destroyed before the surface is turned into a bitmap, and the surface only
    // after that conversion.
    cairo_destroy(cr);
    auto bitmap = platform::ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    auto image = std::make_shared<NSImage>(std::move(bitmap), cg::CGSize{kSymbolSize, kSymbolSize});
    image->setTemplate(true);
    if (accessibilityDescription) image->setAccessibilityDescription(*accessibilityDescription);
    return image;
}

}  // namespace platform::appkit
