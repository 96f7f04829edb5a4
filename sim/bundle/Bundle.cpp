/*
 * Backs the application's main bundle with two maps, information values and image resources. The
 * installed backend reads them and tests rewrite them, both under the kernel's lock. The
 * constructor seeds the default dictionary and two images: the status icon drawn here with cairo,
 * and the application icon. Image look-ups are journalled under "foundation" whether or not they
 * find anything; information look-ups are not.
 */
#include "sim/bundle/Bundle.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/cf/String.h"
#include "platform/ui/CairoImage.h"
#include "sim/AppIcons.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace cf = platform::cf;

namespace {

constexpr double kStatusIconPoints = 18;
constexpr double kAppIconPoints = 128;

// Adds a closed sub-path with a quarter arc of radius `r` at each corner. Each cairo_arc draws a
// straight line from the previous arc's end, so the sides need no calls of their own.
void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -1.5708, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5708);
    cairo_arc(cr, x + r, y + h - r, r, 1.5708, 3.14159);
    cairo_arc(cr, x + r, y + r, r, 3.14159, 4.71239);
    cairo_close_path(cr);
}

}  // namespace

platform::cf::ImageRef drawStatusIcon(int pixels) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    // The artwork is laid out on an 18-unit square. With 36 pixels each unit is 2 pixels, so the
    // 1.4 line width becomes 2.8 pixels.
    const double unit = pixels / 18.0;
    cairo_scale(cr, unit, unit);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 1.4);
    // Two window outlines behind, one filled window in front, offset like a stack of previews.
    roundedRectangle(cr, 6.5, 2.5, 9, 7, 1.5);
    cairo_stroke(cr);
    roundedRectangle(cr, 4.5, 5, 9, 7, 1.5);
    cairo_stroke(cr);
    roundedRectangle(cr, 2, 8, 10, 8, 1.8);
    cairo_fill(cr);
    cairo_destroy(cr);
    auto image = platform::ui::imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

class Bundle::Backend final : public platform::foundation::BundleBackend {
  public:
    Backend(Kernel& kernel, Bundle& area) : kernel_(kernel), area_(area) {}

    cf::TypeRef infoValue(std::string_view key) override {
        auto lock = kernel_.lock();
        auto it = area_.info_.find(key);
        // A missing key gives null rather than an error.
        return it == area_.info_.end() ? nullptr : it->second;
    }

    std::optional<ImageResource> imageResource(std::string_view name) override {
        auto lock = kernel_.lock();
        auto it = area_.images_.find(name);
        const bool found = it != area_.images_.end();
        // Journalled with pid 0 and before the miss returns, so failed look-ups appear too.
        kernel_.record({"foundation", "imageForResource", 0, "", std::nullopt, std::string(name),
                        found ? 1 : 0});
        if (!found) return std::nullopt;
        return it->second;
    }

  private:
    Kernel& kernel_;
    Bundle& area_;
};

Bundle::Bundle(Kernel& kernel) : kernel_(kernel) {
    info_.emplace("CFBundleName", cf::makeString("Vistrel 2"));
    info_.emplace("CFBundleIdentifier", cf::makeString("com.example.vistrel"));
    info_.emplace("CFBundleShortVersionString", cf::makeString("2.0"));
    info_.emplace("CFBundleVersion", cf::makeString("1"));
    info_.emplace("CFBundleIconFile", cf::makeString("AppIcon"));
    // 36 pixels for 18 points: the bitmap carries twice the points' resolution.
    images_.emplace("StatusIcon",
                    ImageResource{drawStatusIcon(36), kStatusIconPoints, kStatusIconPoints});
    images_.emplace("AppIcon", ImageResource{drawAppIcon("Vistrel 2", {0.25, 0.45, 0.9}),
                                             kAppIconPoints, kAppIconPoints});
}

Bundle::~Bundle() = default;

void Bundle::setInfoValue(std::string_view key, cf::TypeRef value) {
    auto lock = kernel_.lock();
    if (!value) {
        // Removing a key that is absent does nothing.
        if (auto it = info_.find(key); it != info_.end()) info_.erase(it);
        return;
    }
    // insert_or_assign replaces an existing value. The std::less<> maps allow find with a
    // string_view, but inserting needs an owned string.
    info_.insert_or_assign(std::string(key), std::move(value));
}

void Bundle::setImageResource(std::string_view name, cf::ImageRef bitmap, double size) {
    auto lock = kernel_.lock();
    if (!bitmap) {
        if (auto it = images_.find(name); it != images_.end()) images_.erase(it);
        return;
    }
    // A negative size is stored as 0 points; for instance, -4 gives 0 by 0.
    const double points = std::max(0.0, size);
    images_.insert_or_assign(std::string(name), ImageResource{std::move(bitmap), points, points});
}

void Bundle::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this),
                     platform::foundation::installBundleBackend,
                     platform::foundation::installedBundleBackend);
}

}  // namespace sim
