// An image with a size in points, wrapping a bitmap image: what the application's views draw.
// The size is the one given at creation, whatever the bitmap's pixel size.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"

namespace platform::appkit {

class NSImage {
  public:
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

}  // namespace platform::appkit
