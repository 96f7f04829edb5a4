// An image with a size in points, wrapping a bitmap image: what the application's views draw.
// The size is the one given at creation, whatever the bitmap's pixel size.
#pragma once

#include <memory>
#include <utility>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"

namespace platform::appkit {

class NSImage {
  public:
    NSImage(cf::CGImageRef cgImage, cg::CGSize size) : cgImage_(std::move(cgImage)), size_(size) {}

    const cf::CGImageRef& cgImage() const { return cgImage_; }
    const cg::CGSize& size() const { return size_; }

  private:
    cf::CGImageRef cgImage_;
    cg::CGSize size_;
};
using NSImageRef = std::shared_ptr<const NSImage>;

}  // namespace platform::appkit
