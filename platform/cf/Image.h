// The platform's bitmap image: immutable, reference counted and shared by every copy of its
// reference, so a window capture can sit in a record, a cache and an event at no cost.
// Pixels are 8-bit BGRA (premultiplied alpha), rows `bytesPerRow` apart.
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

class Image final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    // An image of `width` x `height` pixels, or null when the numbers do not describe a bitmap:
    // a zero width or height, rows shorter than width x 4 bytes, or fewer bytes than
    // bytesPerRow x height.
    static std::shared_ptr<const Image> create(std::size_t width, std::size_t height,
                                               std::size_t bytesPerRow,
                                               std::vector<std::uint8_t> bgra);
    // An image of one colour (for drawn window contents in tests and the simulated machine).
    static std::shared_ptr<const Image> filled(std::size_t width, std::size_t height,
                                               PixelBGRA colour);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // The pixel at column x, row y (row 0 at the top); all zero outside the image.
    PixelBGRA pixel(std::size_t x, std::size_t y) const;

    // Images compare by identity, as the platform's do; hashing follows.
    std::string description() const override;

    struct Token {};
    Image(Token, std::size_t width, std::size_t height, std::size_t bytesPerRow,
          std::vector<std::uint8_t> bytes)
        : width_(width), height_(height), bytesPerRow_(bytesPerRow), bytes_(std::move(bytes)) {}

private:
    std::size_t width_, height_, bytesPerRow_;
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
