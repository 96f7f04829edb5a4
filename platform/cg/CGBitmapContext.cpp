#include "platform/cg/CGBitmapContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/cf/BackendSlot.h"

namespace platform::cg {

class CGContext {
  public:
    CGContext(std::uint8_t* data, std::size_t width, std::size_t height, std::size_t bytesPerRow,
              cf::PixelFormat format)
        : width(width), height(height), bytesPerRow(bytesPerRow), format(format) {
        if (data) {
            this->data = data;
        } else {
            own.assign(bytesPerRow * height, 0);
            this->data = own.data();
        }
    }

    std::uint8_t* data = nullptr;
    std::vector<std::uint8_t> own;
    std::size_t width, height, bytesPerRow;
    cf::PixelFormat format;
    CGInterpolationQuality quality = kCGInterpolationDefault;
};

namespace {

constinit cf::BackendSlot<GraphicsBackend> graphicsSlot;

constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 31;

// The format of a supported context, or nothing.
std::optional<cf::PixelFormat> contextFormat(const CGColorSpaceRef& space, CGBitmapInfo info) {
    if (!space) return std::nullopt;
    const CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask;
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    if (space->model() == CGColorSpaceModel::monochrome) {
        if (alpha == kCGImageAlphaNone && order == kCGBitmapByteOrderDefault) {
            return cf::PixelFormat::grey;
        }
        return std::nullopt;
    }
    if (alpha != kCGImageAlphaPremultipliedFirst) return std::nullopt;
    if (order == kCGBitmapByteOrderDefault) return cf::PixelFormat::argb;
    if (order == kCGBitmapByteOrder32Little) return cf::PixelFormat::bgra;
    return std::nullopt;
}

// Boundaries of the target pixels along one axis, in 1/256ths of a source pixel.
std::vector<std::uint64_t> boundaries(std::size_t source, std::size_t target) {
    std::vector<std::uint64_t> b(target + 1);
    const long double step = static_cast<long double>(source) * 256.0L / target;
    for (std::size_t j = 0; j <= target; ++j) {
        b[j] = static_cast<std::uint64_t>(std::llround(step * j));
    }
    b[target] = static_cast<std::uint64_t>(source) * 256;
    return b;
}

// The overlap of source pixel i with [lo, hi), in 1/256ths.
inline std::uint32_t overlap(std::size_t i, std::uint64_t lo, std::uint64_t hi) {
    const std::uint64_t start = std::max<std::uint64_t>(i * 256, lo);
    const std::uint64_t end = std::min<std::uint64_t>(i * 256 + 256, hi);
    return end > start ? static_cast<std::uint32_t>(end - start) : 0;
}

void nearest(const std::uint8_t* source, std::size_t sw, std::size_t sh, std::size_t sbpr,
             std::size_t channels, std::uint8_t* target, std::size_t tw, std::size_t th,
             std::size_t tbpr) {
    for (std::size_t y = 0; y < th; ++y) {
        const std::size_t sy = std::min(sh - 1, (2 * y + 1) * sh / (2 * th));
        const std::uint8_t* row = source + sy * sbpr;
        std::uint8_t* out = target + y * tbpr;
        for (std::size_t x = 0; x < tw; ++x) {
            const std::size_t sx = std::min(sw - 1, (2 * x + 1) * sw / (2 * tw));
            std::memcpy(out + x * channels, row + sx * channels, channels);
        }
    }
}

// A premultiplied pixel as B, G, R, A from `p` in `format`.
inline void toBGRA(const std::uint8_t* p, cf::PixelFormat format, std::uint32_t out[4]) {
    switch (format) {
        case cf::PixelFormat::bgra:
            out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
            return;
        case cf::PixelFormat::argb:
            out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
            return;
        case cf::PixelFormat::grey:
            out[0] = out[1] = out[2] = p[0], out[3] = 255;
            return;
    }
}

inline std::uint8_t over(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, source + (target * (255 - alpha) + 127) / 255));
}

// Source over: the scaled pixels (in the image's layout) onto the context's pixels.
void composite(const std::uint8_t* scaled, std::size_t scaledBytesPerRow, cf::PixelFormat from,
               CGContext& context, std::size_t x0, std::size_t y0, std::size_t width,
               std::size_t height) {
    const std::size_t inBytes = cf::bytesPerPixel(from);
    const std::size_t outBytes = cf::bytesPerPixel(context.format);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = scaled + y * scaledBytesPerRow;
        std::uint8_t* out = context.data + (y0 + y) * context.bytesPerRow + x0 * outBytes;
        for (std::size_t x = 0; x < width; ++x, in += inBytes, out += outBytes) {
            std::uint32_t s[4] = {0, 0, 0, 0};
            toBGRA(in, from, s);
            switch (context.format) {
                case cf::PixelFormat::grey: {
                    const std::uint32_t grey = (77 * s[2] + 150 * s[1] + 29 * s[0] + 128) >> 8;
                    out[0] = over(grey, out[0], s[3]);
                    break;
                }
                case cf::PixelFormat::bgra:
                    for (int c = 0; c < 4; ++c) out[c] = over(s[c], out[c], s[3]);
                    break;
                case cf::PixelFormat::argb:
                    for (int c = 0; c < 4; ++c) out[3 - c] = over(s[c], out[3 - c], s[3]);
                    break;
            }
        }
    }
}

}  // namespace

void installGraphicsBackend(std::shared_ptr<GraphicsBackend> backend) {
    graphicsSlot.install(std::move(backend));
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
    return std::make_shared<const CGColorSpace>(CGColorSpaceModel::monochrome);
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    return std::make_shared<const CGColorSpace>(CGColorSpaceModel::rgb);
}

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
    const auto format = contextFormat(space, bitmapInfo);
    if (!format || bitsPerComponent != 8 || width == 0 || height == 0) return nullptr;
    const std::size_t pixelBytes = cf::bytesPerPixel(*format);
    if (width > kMaxBitmapBytes / pixelBytes) return nullptr;
    const std::size_t minimum = width * pixelBytes;
    if (bytesPerRow == 0) {
        if (data) return nullptr;  // a caller's buffer needs its row length
        bytesPerRow =
            (minimum + kCGBitmapRowAlignment - 1) / kCGBitmapRowAlignment * kCGBitmapRowAlignment;
    }
    if (bytesPerRow < minimum || bytesPerRow > kMaxBitmapBytes / height) return nullptr;
    if (const auto backend = graphicsSlot.installed();
        backend && !backend->allowsBitmapContext(width, height)) {
        return nullptr;
    }
    return std::make_shared<CGContext>(static_cast<std::uint8_t*>(data), width, height, bytesPerRow,
                                       *format);
}

std::size_t CGBitmapContextGetWidth(const CGContextRef& context) {
    return context ? context->width : 0;
}
std::size_t CGBitmapContextGetHeight(const CGContextRef& context) {
    return context ? context->height : 0;
}
std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context) {
    return context ? context->bytesPerRow : 0;
}

void CGContextSetInterpolationQuality(const CGContextRef& context, CGInterpolationQuality quality) {
    if (context) context->quality = quality;
}

CGInterpolationQuality CGContextGetInterpolationQuality(const CGContextRef& context) {
    return context ? context->quality : kCGInterpolationDefault;
}

void areaAverage(const std::uint8_t* source, std::size_t sourceWidth, std::size_t sourceHeight,
                 std::size_t sourceBytesPerRow, std::size_t channels, std::uint8_t* target,
                 std::size_t targetWidth, std::size_t targetHeight, std::size_t targetBytesPerRow) {
    const auto bx = boundaries(sourceWidth, targetWidth);
    const auto by = boundaries(sourceHeight, targetHeight);
    const std::size_t samples = sourceWidth * channels;
    // Row sums of one target row: each sample times its row's weight, in 1/256ths.
    std::vector<std::uint32_t> rows(samples);
    for (std::size_t ty = 0; ty < targetHeight; ++ty) {
        std::fill(rows.begin(), rows.end(), 0);
        const std::size_t firstRow = by[ty] / 256;
        const std::size_t endRow = std::min<std::size_t>(sourceHeight, (by[ty + 1] + 255) / 256);
        for (std::size_t sy = firstRow; sy < endRow; ++sy) {
            const std::uint32_t w = overlap(sy, by[ty], by[ty + 1]);
            const std::uint8_t* in = source + sy * sourceBytesPerRow;
            std::uint32_t* acc = rows.data();
            if (w == 256) {
                for (std::size_t i = 0; i < samples; ++i) acc[i] += std::uint32_t{in[i]} << 8;
            } else {
                const auto w16 = static_cast<std::uint16_t>(w);
                for (std::size_t i = 0; i < samples; ++i) {
                    acc[i] += static_cast<std::uint16_t>(in[i] * w16);
                }
            }
        }
        const std::uint64_t rowWeight = by[ty + 1] - by[ty];
        std::uint8_t* out = target + ty * targetBytesPerRow;
        for (std::size_t tx = 0; tx < targetWidth; ++tx) {
            std::uint64_t sum[4] = {0, 0, 0, 0};
            const std::size_t first = bx[tx] / 256;
            const std::size_t end = std::min<std::size_t>(sourceWidth, (bx[tx + 1] + 255) / 256);
            for (std::size_t sx = first; sx < end; ++sx) {
                const std::uint64_t w = overlap(sx, bx[tx], bx[tx + 1]);
                const std::uint32_t* px = rows.data() + sx * channels;
                for (std::size_t c = 0; c < channels; ++c) sum[c] += px[c] * w;
            }
            const std::uint64_t total = rowWeight * (bx[tx + 1] - bx[tx]);
            for (std::size_t c = 0; c < channels; ++c) {
                out[tx * channels + c] = static_cast<std::uint8_t>((sum[c] + total / 2) / total);
            }
        }
    }
}

void CGContextDrawImage(const CGContextRef& context, CGRect rect, const cf::CGImageRef& image) {
    if (!context || !image) return;
    const double left = std::round(rect.origin.x),
                 right = std::round(rect.origin.x + rect.size.width);
    const double bottom = std::round(rect.origin.y);
    const double top = std::round(rect.origin.y + rect.size.height);
    if (!(right > left) || !(top > bottom)) return;
    // The rectangle in bitmap rows (row 0 at the top) and columns, before clipping.
    const double h = static_cast<double>(context->height);
    const double maxSide = static_cast<double>(kMaxBitmapBytes);
    if (right - left > maxSide || top - bottom > maxSide) return;
    const auto tw = static_cast<std::size_t>(right - left);
    const auto th = static_cast<std::size_t>(top - bottom);
    const double rowTop = h - top;
    const double x0 = std::max(0.0, left), y0 = std::max(0.0, rowTop);
    const double x1 = std::min<double>(context->width, right), y1 = std::min(h, h - bottom);
    if (!(x1 > x0) || !(y1 > y0)) return;

    const cf::PixelFormat from = image->format();
    const std::size_t channels = cf::bytesPerPixel(from);
    const std::size_t sw = image->width(), sh = image->height();
    std::vector<std::uint8_t> scaled(tw * th * channels);
    const bool shrinks = tw <= sw && th <= sh && (tw < sw || th < sh);
    const bool averaging = context->quality == kCGInterpolationDefault ||
                           context->quality == kCGInterpolationMedium ||
                           context->quality == kCGInterpolationHigh;
    if (shrinks && averaging) {
        areaAverage(image->bytes().data(), sw, sh, image->bytesPerRow(), channels, scaled.data(),
                    tw, th, tw * channels);
    } else {
        nearest(image->bytes().data(), sw, sh, image->bytesPerRow(), channels, scaled.data(), tw,
                th, tw * channels);
    }
    const auto skipX = static_cast<std::size_t>(x0 - left);
    const auto skipY = static_cast<std::size_t>(y0 - rowTop);
    composite(scaled.data() + skipY * tw * channels + skipX * channels, tw * channels, from,
              *context, static_cast<std::size_t>(x0), static_cast<std::size_t>(y0),
              static_cast<std::size_t>(x1 - x0), static_cast<std::size_t>(y1 - y0));
}

cf::CGImageRef CGBitmapContextCreateImage(const CGContextRef& context) {
    if (!context) return nullptr;
    std::vector<std::uint8_t> bytes(context->data,
                                    context->data + context->bytesPerRow * context->height);
    return cf::Image::create(context->width, context->height, context->bytesPerRow,
                             std::move(bytes), context->format);
}

}  // namespace platform::cg
