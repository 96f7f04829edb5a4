// The platform's bitmap image: immutable, reference counted and shared by every copy of its
// reference, so a window capture can sit in a record, a cache and an event at no cost.
// Pixels are 8 bits per component, rows `bytesPerRow` apart, in one of three layouts: BGRA
// (alpha premultiplied and first in a little-endian 32-bit word: the window server's captures),
// ARGB (alpha premultiplied and first, bytes in that order: an RGB bitmap context's default) and
// one grey byte without alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/cf/Object.h"

namespace platform::cf {

struct PixelBGRA {
    std::uint8_t b = 0, g = 0, r = 0, a = 0;
    friend bool operator==(const PixelBGRA&, const PixelBGRA&) = default;
};

enum class PixelFormat : std::uint8_t { bgra, argb, grey };

inline constexpr std::size_t bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::grey ? 1 : 4;
}

class Image final : public Object {
  public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    // An image of `width` x `height` pixels, or null when the numbers do not describe a bitmap:
    // a zero width or height, rows shorter than width x the format's bytes per pixel, or fewer
    // bytes than bytesPerRow x height.
    static std::shared_ptr<const Image> create(std::size_t width, std::size_t height,
                                               std::size_t bytesPerRow,
                                               std::vector<std::uint8_t> bytes,
                                               PixelFormat format = PixelFormat::bgra);
    // An image of one colour (for drawn window contents in tests and the simulated machine).
    static std::shared_ptr<const Image> filled(std::size_t width, std::size_t height,
                                               PixelBGRA colour);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    PixelFormat format() const { return format_; }
    // The pixel at column x, row y (row 0 at the top), as BGRA whatever the layout (a grey
    // sample gives b = g = r = grey, a = 255); all zero outside the image.
    PixelBGRA pixel(std::size_t x, std::size_t y) const;

    // Images compare by identity, as the platform's do; hashing follows.
    std::string description() const override;

    struct Token {};
    Image(Token, std::size_t width, std::size_t height, std::size_t bytesPerRow,
          std::vector<std::uint8_t> bytes, PixelFormat format)
        : width_(width),
          height_(height),
          bytesPerRow_(bytesPerRow),
          format_(format),
          bytes_(std::move(bytes)) {}

  private:
    std::size_t width_, height_, bytesPerRow_;
    PixelFormat format_;
    std::vector<std::uint8_t> bytes_;
};

using ImageRef = std::shared_ptr<const Image>;
using CGImageRef = ImageRef;

CFTypeID CGImageGetTypeID();
inline std::size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->width() : 0; }
inline std::size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->height() : 0; }
inline std::size_t CGImageGetBytesPerRow(const CGImageRef& image) {
    return image ? image->bytesPerRow() : 0;
}

}  // namespace platform::cf
