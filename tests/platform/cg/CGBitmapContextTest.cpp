/*
 * Tests the area-average shrink and the bitmap context built on it. areaAverage is checked three
 * ways: against an exact double-precision average by peak signal-to-noise ratio, and byte for byte
 * against plainAreaAverage, a slow integer form of the same weighted sum. It is also checked
 * against stored hashes of whole-frame thumbnails, so any change of output is caught. The context
 * tests cover which formats CGBitmapContextCreate accepts and its row padding, drawing into 8-bit
 * grey and RGB, and copied images staying unchanged when the context draws again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/cg/CGBitmapContext.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;

// A frame with detail at every scale: a smooth gradient, noise and sharp-edged blocks.
std::vector<std::uint8_t> testFrame(std::size_t width, std::size_t height) {
    // A fixed seed makes every run build the same frame. Channel 0 is a horizontal gradient broken
    // by blocks of 250, channel 1 a vertical gradient, channel 2 noise, and channel 3 opaque.
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* p = bytes.data() + (y * width + x) * 4;
            // A pixel is in a block when its 37-wide column band plus its 23-high row band is a
            // multiple of 5, which gives diagonal runs of sharp-edged blocks.
            const bool block = (x / 37 + y / 23) % 5 == 0;
            p[0] = static_cast<std::uint8_t>(block ? 250 : (x * 255) / width);
            p[1] = static_cast<std::uint8_t>((y * 255) / height);
            p[2] = static_cast<std::uint8_t>(random() % 256);
            p[3] = 255;
        }
    }
    return bytes;
}

// The exact area average of one channel, in double precision.
double exactAverage(const std::vector<std::uint8_t>& bytes, std::size_t w, std::size_t h,
                    std::size_t tw, std::size_t th, std::size_t tx, std::size_t ty, int c) {
    // sx and sy are source pixels per target pixel, and target pixel tx covers source x from tx*sx
    // to (tx+1)*sx. Shrinking 1440 to 600 gives sx 2.4, so tx 1 covers 2.4 to 4.8.
    const double sx = static_cast<double>(w) / tw, sy = static_cast<double>(h) / th;
    const double x0 = tx * sx, x1 = (tx + 1) * sx, y0 = ty * sy, y1 = (ty + 1) * sy;
    double sum = 0;
    for (auto y = static_cast<std::size_t>(y0); y < std::min<double>(h, std::ceil(y1)); ++y) {
        // wy is the part of source row y inside the span; for a span of 2.4 to 4.8, rows 2, 3 and
        // 4 get 0.6, 1 and 0.8.
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (auto x = static_cast<std::size_t>(x0); x < std::min<double>(w, std::ceil(x1)); ++x) {
            const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            sum += wx * wy * bytes[(y * w + x) * 4 + c];
        }
    }
    // Dividing by the span's area (2.4 x 2.4 in that example) turns the weighted sum into the
    // average.
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST(AreaAverage, MatchesTheExactAreaAverageAbove45Decibels) {
    struct Case {
        std::string name;
        std::size_t width, height, targetWidth, targetHeight;
    };
    const std::vector<Case> cases = {
        {"1440 x 900 to 600 wide", 1440, 900, 600, 375},
        {"2880 x 1800 to 600 wide", 2880, 1800, 600, 375},
        {"an odd ratio", 1201, 799, 600, 399},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = testFrame(c.width, c.height);
        std::vector<std::uint8_t> target(c.targetWidth * c.targetHeight * 4);
        cg::areaAverage(source.data(), c.width, c.height, c.width * 4, 4, target.data(),
                        c.targetWidth, c.targetHeight, c.targetWidth * 4);
        double squared = 0;
        for (std::size_t y = 0; y < c.targetHeight; ++y) {
            for (std::size_t x = 0; x < c.targetWidth; ++x) {
                // Only the three colour channels count, since alpha is 255 throughout testFrame.
                for (int ch = 0; ch < 3; ++ch) {
                    const double e = exactAverage(source, c.width, c.height, c.targetWidth,
                                                  c.targetHeight, x, y, ch) -
                                     target[(y * c.targetWidth + x) * 4 + ch];
                    squared += e * e;
                }
            }
        }
        const double mse = squared / (c.targetWidth * c.targetHeight * 3);
        // PSNR is 10 log10(255^2 / MSE), so 45 dB allows an MSE of up to about 2.06, a root error
        // near 1.43 levels. A zero MSE would divide by zero, so it is given 99.
        const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, 45.0);
    }
}

// The area average by its definition: each target sample the sum of every source sample under
// it times its overlap in 1/256ths of a pixel along each axis, over the area, rounded.
std::vector<std::uint8_t> plainAreaAverage(const std::vector<std::uint8_t>& source, std::size_t w,
                                           std::size_t h, std::size_t bytesPerRow,
                                           std::size_t channels, std::size_t tw, std::size_t th) {
    // edge gives target edge j in source pixels times 256, rounded. For 1201 to 600, edge 1 is
    // 1201 * 256 / 600 = 512.43, which rounds to 512.
    const auto edge = [](std::size_t n, std::size_t t, std::size_t j) {
        return static_cast<std::uint64_t>(std::llround(n * 256.0L / t * j));
    };
    // overlap is the length, in 1/256ths, that source pixel i (from i*256 to i*256+256) shares
    // with the span lo to hi, or 0 when the two do not meet.
    const auto overlap = [](std::size_t i, std::uint64_t lo, std::uint64_t hi) {
        const std::uint64_t a = std::max<std::uint64_t>(i * 256, lo);
        const std::uint64_t b = std::min<std::uint64_t>(i * 256 + 256, hi);
        return b > a ? b - a : 0;
    };
    std::vector<std::uint8_t> target(tw * th * channels);
    for (std::size_t ty = 0; ty < th; ++ty) {
        // The last edge is the full height times 256, so rounding can never leave the final rows
        // outside every span.
        const std::uint64_t y0 = edge(h, th, ty), y1 = ty + 1 == th ? h * 256 : edge(h, th, ty + 1);
        for (std::size_t tx = 0; tx < tw; ++tx) {
            const std::uint64_t x0 = edge(w, tw, tx);
            const std::uint64_t x1 = tx + 1 == tw ? w * 256 : edge(w, tw, tx + 1);
            for (std::size_t c = 0; c < channels; ++c) {
                std::uint64_t sum = 0;
                // The loops start at the pixel holding the span's start and stop at the first
                // pixel that begins at or past its end.
                for (std::size_t y = y0 / 256; y * 256 < y1; ++y) {
                    for (std::size_t x = x0 / 256; x * 256 < x1; ++x) {
                        sum += overlap(y, y0, y1) * overlap(x, x0, x1) *
                               source[y * bytesPerRow + x * channels + c];
                    }
                }
                // Adding area/2 before the division rounds to nearest with halves going up, so an
                // exact average of 127.5 gives 128.
                const std::uint64_t area = (y1 - y0) * (x1 - x0);
                target[(ty * tw + tx) * channels + c] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return target;
}

TEST(AreaAverage, EqualsThePlainWeightedSumForEveryShapeOfShrink) {
    struct Case {
        std::string name;
        std::size_t width, height, channels, targetWidth, targetHeight;
        bool white;  // every sample 255, the largest sums; else random samples
    };
    // The rows cover spans under two source pixels (601 to 600), shrinks along one axis only, and
    // all-white frames with big sums. For example, 70,000 rows of two pixels into one sum to
    // 70000*256 * 2*256 * 255, about 2.3e12, beyond 32 bits.
    const std::vector<Case> cases = {
        {"odd ratios, four channels", 1201, 799, 4, 600, 399, false},
        {"odd ratios, one channel", 977, 413, 1, 301, 97, false},
        {"one pixel narrower: spans of one pixel", 601, 300, 4, 600, 299, false},
        {"rows only", 64, 300, 4, 64, 7, false},
        {"columns only", 300, 5, 4, 11, 5, false},
        {"eight by eight, bands of 360 rows", 640, 2880, 4, 8, 8, true},
        {"a large area: 64-bit sums", 5000, 40, 4, 8, 1, true},
        {"one band of 70,000 rows", 2, 70000, 1, 1, 1, true},
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Padding both source and target rows by a few bytes checks that areaAverage steps by
        // bytesPerRow and not by width times channels.
        const std::size_t bytesPerRow = c.width * c.channels + 3;  // rows padded
        std::vector<std::uint8_t> source(bytesPerRow * c.height, 255);
        if (!c.white) {
            for (auto& b : source) b = static_cast<std::uint8_t>(random());
        }
        const std::size_t targetBytesPerRow = c.targetWidth * c.channels + 5;
        std::vector<std::uint8_t> target(targetBytesPerRow * c.targetHeight);
        cg::areaAverage(source.data(), c.width, c.height, bytesPerRow, c.channels, target.data(),
                        c.targetWidth, c.targetHeight, targetBytesPerRow);
        const auto expected = plainAreaAverage(source, c.width, c.height, bytesPerRow, c.channels,
                                               c.targetWidth, c.targetHeight);
        std::size_t wrong = 0;
        for (std::size_t y = 0; y < c.targetHeight; ++y) {
            // Only the first width times channels bytes of each target row are compared; the
            // padding bytes lie outside the image.
            for (std::size_t i = 0; i < c.targetWidth * c.channels; ++i) {
                wrong += target[y * targetBytesPerRow + i] !=
                         expected[y * c.targetWidth * c.channels + i];
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// The shrinks of whole frames to thumbnail size keep their output to the bit: each row holds a
// 64-bit FNV-1a hash of what the area average gave for that frame before its column sums were
// vectorised. The frames are the benchmark's (every byte a hash of its index, alpha opaque).
TEST(AreaAverage, ThumbnailShrinksKeepTheirOutputToTheBit) {
    struct Case {
        std::string name;
        std::size_t width, height, channels, targetWidth, targetHeight;
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"5K to 600 wide", 5120, 2880, 4, 600, 338, 0xee1e04c537f433a0u},
        {"2880 x 1800 to 600 wide", 2880, 1800, 4, 600, 375, 0x53270836b71be045u},
        {"1440 x 900 to 600 wide", 1440, 900, 4, 600, 375, 0x64634b82d5ed3e22u},
        {"a ratio of three to four columns", 2100, 1311, 4, 600, 375, 0xa85f2b936563c259u},
        {"more than eight whole columns a pixel", 7680, 390, 4, 600, 78, 0x185482f4b796ec60u},
        {"more than sixteen whole columns a pixel", 12000, 120, 4, 600, 20, 0x7c418c36a636120eu},
        {"one channel", 5120, 720, 1, 600, 84, 0xc50340f6759f03dcu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t bytesPerRow = c.width * c.channels;
        std::vector<std::uint8_t> source(bytesPerRow * c.height);
        // Each source byte is a fixed function of its index, so every run gives the same frame.
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
        }
        // With four channels every fourth byte is set to 255, making alpha opaque.
        if (c.channels == 4) {
            for (std::size_t i = 3; i < source.size(); i += 4) source[i] = 255;
        }
        std::vector<std::uint8_t> target(c.targetWidth * c.channels * c.targetHeight);
        cg::areaAverage(source.data(), c.width, c.height, bytesPerRow, c.channels, target.data(),
                        c.targetWidth, c.targetHeight, c.targetWidth * c.channels);
        std::uint64_t hash = 0xcbf29ce484222325u;
        for (std::uint8_t b : target) hash = (hash ^ b) * 0x100000001b3u;
        // On a mismatch the actual hash is printed in hex, in the same form as the table entries.
        EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    }
}

// Only 8-bit grey without alpha and 8-bit RGB with premultiplied alpha first are accepted;
// anything else gives no context, read as 0 bytes per row. Rows must hold width times 4, so 39
// fails for width 10. With bytesPerRow 0, 600 pixels of 4 bytes (2400) is padded up to 2432, the
// next multiple of 64.
TEST(BitmapContext, AcceptsOnlyTheModelledKindsAndPadsRowsTo64Bytes) {
    const auto grey = cg::CGColorSpaceCreateDeviceGray();
    const auto rgb = cg::CGColorSpaceCreateDeviceRGB();
    std::uint8_t buffer[64] = {};
    struct Case {
        std::string name;
        void* data;
        std::size_t width, height, bits, bytesPerRow;
        cg::CGColorSpaceRef space;
        cg::CGBitmapInfo info;
        std::size_t expectedBytesPerRow;  // 0: no context
    };
    const std::vector<Case> cases = {
        {"grey over a buffer", buffer, 8, 8, 8, 8, grey, cg::kCGImageAlphaNone, 8},
        {"grey with alpha", buffer, 8, 8, 8, 8, grey, cg::kCGImageAlphaPremultipliedFirst, 0},
        {"rows of the platform's choice", nullptr, 600, 401, 8, 0, rgb,
         cg::kCGImageAlphaPremultipliedFirst, 2432},
        {"RGB without alpha", nullptr, 10, 10, 8, 0, rgb, cg::kCGImageAlphaNone, 0},
        {"16 bits", nullptr, 10, 10, 16, 0, rgb, cg::kCGImageAlphaPremultipliedFirst, 0},
        {"rows too short", nullptr, 10, 10, 8, 39, rgb, cg::kCGImageAlphaPremultipliedFirst, 0},
        {"zero height", nullptr, 10, 0, 8, 0, rgb, cg::kCGImageAlphaPremultipliedFirst, 0},
        {"no colour space", nullptr, 10, 10, 8, 0, nullptr, cg::kCGImageAlphaNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto context = cg::CGBitmapContextCreate(c.data, c.width, c.height, c.bits,
                                                       c.bytesPerRow, c.space, c.info);
        EXPECT_EQ(cg::CGBitmapContextGetBytesPerRow(context), c.expectedBytesPerRow);
    }
}

TEST(BitmapContext, ShrinkingKeepsASmallBrightBlockAndGreyFollowsTheLumaWeights) {
    // A 64 x 64 black frame with one white pixel, drawn into 8 x 8 grey at the default quality:
    // the pixel's 1/64 share of its cell survives as 255 / 64, rounded.
    std::vector<std::uint8_t> bytes(64 * 64 * 4, 0);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    std::uint8_t* white = bytes.data() + (10 * 64 + 50) * 4;
    white[0] = white[1] = white[2] = 255;
    const auto image = cf::Image::create(64, 64, 256, bytes);
    std::uint8_t samples[64] = {};
    const auto context = cg::CGBitmapContextCreate(
        samples, 8, 8, 8, 8, cg::CGColorSpaceCreateDeviceGray(), cg::kCGImageAlphaNone);
    cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 8, 8), image);
    // The white pixel at row 10, column 50 lands in cell row 1 (10/8) and column 6 (50/8), and 255
    // / 64 = 3.98 rounds to 4.
    EXPECT_EQ(samples[1 * 8 + 6], 4);
    EXPECT_EQ(samples[0], 0);

    // Pure red, green and blue.
    struct Case {
        std::string name;
        cf::PixelBGRA colour;
        int grey;
    };
    // PixelBGRA lists blue first, so {0, 0, 255, 255} is red. The three greys sit near the luma
    // weights 0.299, 0.587 and 0.114 times 255, and add to 255, so white stays 255.
    const std::vector<Case> cases = {{"red", {0, 0, 255, 255}, 77},
                                     {"green", {0, 255, 0, 255}, 149},
                                     {"blue", {255, 0, 0, 255}, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t one[64] = {};
        const auto ctx = cg::CGBitmapContextCreate(
            one, 8, 8, 8, 8, cg::CGColorSpaceCreateDeviceGray(), cg::kCGImageAlphaNone);
        cg::CGContextDrawImage(ctx, cg::CGRectMake(0, 0, 8, 8),
                               cf::Image::filled(16, 16, c.colour));
        EXPECT_EQ(one[0], c.grey);
    }
}

TEST(BitmapContext, TheImageOfAnRGBContextKeepsColoursInItsOwnLayout) {
    const auto context =
        cg::CGBitmapContextCreate(nullptr, 4, 2, 8, 0, cg::CGColorSpaceCreateDeviceRGB(),
                                  cg::kCGImageAlphaPremultipliedFirst);
    // Medium quality is set so that this draw goes through a path other than the default quality
    // used above.
    cg::CGContextSetInterpolationQuality(context, cg::kCGInterpolationMedium);
    cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 4, 2),
                           cf::Image::filled(8, 4, {10, 20, 30, 255}));
    const auto image = cg::CGBitmapContextCreateImage(context);
    ASSERT_TRUE(image);
    // The context's image keeps the context's own layout, alpha then colour, yet pixel still reads
    // it back as BGRA.
    EXPECT_EQ(image->format(), cf::PixelFormat::argb);
    EXPECT_EQ(image->bytes()[0], 255);  // alpha first
    EXPECT_EQ(image->pixel(3, 1), (cf::PixelBGRA{10, 20, 30, 255}));
}

// CreateImage copies the context's pixels: two images taken from one state are distinct objects,
// and a later draw changes neither of them.
TEST(BitmapContext, AnImageKeepsItsPixelsWhenTheContextDrawsAgain) {
    const auto context =
        cg::CGBitmapContextCreate(nullptr, 4, 2, 8, 0, cg::CGColorSpaceCreateDeviceRGB(),
                                  cg::kCGImageAlphaPremultipliedFirst);
    const cf::PixelBGRA red{0, 0, 255, 255}, blue{255, 0, 0, 255};
    cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 4, 2), cf::Image::filled(8, 4, red));
    const auto first = cg::CGBitmapContextCreateImage(context);
    const auto again = cg::CGBitmapContextCreateImage(context);
    // This draw covers only the left 2 x 2 of the 4 x 2 context.
    cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 2, 2), cf::Image::filled(4, 4, blue));
    const auto second = cg::CGBitmapContextCreateImage(context);
    ASSERT_TRUE(first && again && second);
    EXPECT_NE(first, again);
    EXPECT_EQ(first->pixel(0, 0), red);
    EXPECT_EQ(again->pixel(0, 0), red);
    EXPECT_EQ(second->pixel(0, 0), blue);
    EXPECT_EQ(second->pixel(3, 1), red);  // outside the second draw: kept from the first
}

}  // namespace
