// Images for the frame-cache and thumbnail tests: a dark frame with a bright block, so that it
// is never blank, of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cf/Image.h"

namespace testsupport {

// A dark grey frame whose top-left block (an eighth of each side, at least one pixel) is white.
inline platform::cf::ImageRef framedImage(std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> bytes(width * height * 4);
    const std::size_t bw = width / 8 ? width / 8 : 1, bh = height / 8 ? height / 8 : 1;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t v = (x < bw && y < bh) ? 255 : 40;
            std::uint8_t* p = bytes.data() + (y * width + x) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return platform::cf::Image::create(width, height, width * 4, std::move(bytes));
}

}  // namespace testsupport
