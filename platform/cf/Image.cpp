/*
 * Implements the bitmap image. create checks the geometry against the byte count, guarding each
 * multiplication against size_t overflow, before sharing an immutable instance. filled builds a
 * tightly packed BGRA buffer and passes it through create. pixel locates one sample and reorders
 * its bytes into BGRA.
 */
#include "platform/cf/Image.h"

#include <cstdio>
#include <limits>

namespace platform::cf {

CFTypeID Image::staticTypeID() {
    static const CFTypeID id = registerTypeID("CGImage");
    return id;
}

CFTypeID CGImageGetTypeID() { return Image::staticTypeID(); }

ImageRef Image::create(std::size_t width, std::size_t height, std::size_t bytesPerRow,
                       std::vector<std::uint8_t> bytes, PixelFormat format) {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    const std::size_t pixelBytes = bytesPerPixel(format);
    if (width == 0 || height == 0) return nullptr;
    // Dividing max first keeps width x pixelBytes from wrapping. With width 10 in BGRA, a row
    // needs at least 40 bytes.
    if (width > max / pixelBytes || bytesPerRow < width * pixelBytes) return nullptr;
    // The buffer may be longer than bytesPerRow x height; the extra bytes are kept but pixel never
    // reads them.
    if (bytesPerRow > max / height || bytes.size() < bytesPerRow * height) return nullptr;
    return std::make_shared<const Image>(Token{}, width, height, bytesPerRow, std::move(bytes),
                                         format);
}

ImageRef Image::filled(std::size_t width, std::size_t height, PixelBGRA colour) {
    // This checks by division that width x 4 x height fits size_t, so the allocation size below
    // cannot wrap.
    if (width == 0 || height == 0 || width > std::numeric_limits<std::size_t>::max() / 4 / height) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(width * height * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = colour.b;
        bytes[i + 1] = colour.g;
        bytes[i + 2] = colour.r;
        bytes[i + 3] = colour.a;
    }
    // Rows are packed with no padding, so bytesPerRow is width x 4.
    return create(width, height, width * 4, std::move(bytes));
}

PixelBGRA Image::pixel(std::size_t x, std::size_t y) const {
    if (x >= width_ || y >= height_) return {};
    // Row offset, then column offset: in BGRA with bytesPerRow 40, pixel (2, 1) starts at byte 40
    // + 8 = 48.
    const std::uint8_t* p = bytes_.data() + y * bytesPerRow_ + x * bytesPerPixel(format_);
    switch (format_) {
        case PixelFormat::bgra:
            return {p[0], p[1], p[2], p[3]};
        case PixelFormat::argb:
            // ARGB puts alpha in p[0], so its four bytes are read in reverse to make BGRA.
            return {p[3], p[2], p[1], p[0]};
        case PixelFormat::grey:
            return {p[0], p[0], p[0], 255};
    }
    return {};
}

std::string Image::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<CGImage %zux%zu>", width_, height_);
    return text;
}

}  // namespace platform::cf
