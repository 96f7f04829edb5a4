// An image with a size in points, wrapping a bitmap image: what the application's views draw.
// The size is the one given at creation, whatever the bitmap's pixel size.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"

namespace platform::foundation {
class NSBundle;
}

namespace platform::appkit {

class NSImage {
  public:
    // The image of that name from the main bundle's resources (NSBundle.h: a name with a path
    // separator or ".." finds nothing); a fresh image each time, or null when it misses.
    static std::shared_ptr<NSImage> imageNamed(std::string_view name);
    // The system symbol of that name (platform/ui/Symbols.h) as a template image 16 points a
    // side, with the accessibility description; null for a symbol the system does not have.
    static std::shared_ptr<NSImage> imageWithSystemSymbolName(
        std::string_view name, std::optional<std::string> accessibilityDescription);

    NSImage(cf::CGImageRef cgImage, cg::CGSize size) : cgImage_(std::move(cgImage)), size_(size) {}

    const cf::CGImageRef& cgImage() const { return cgImage_; }
    const cg::CGSize& size() const { return size_; }
    // A template image is drawn in its surroundings' text colour, only its alpha counting.
    bool isTemplate() const { return template_; }
    void setTemplate(bool isTemplate) { template_ = isTemplate; }
    const std::string& accessibilityDescription() const { return accessibilityDescription_; }
    void setAccessibilityDescription(std::string description) {
        accessibilityDescription_ = std::move(description);
    }

  private:
    cf::CGImageRef cgImage_;
    cg::CGSize size_;
    bool template_ = false;
    std::string accessibilityDescription_;
};
using NSImageRef = std::shared_ptr<const NSImage>;

// The image resource `name` of `bundle` (the platform's extension of the bundle type).
std::shared_ptr<NSImage> imageForResource(const foundation::NSBundle& bundle,
                                          std::string_view name);

}  // namespace platform::appkit
