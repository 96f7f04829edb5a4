// Bitmap contexts: a drawing surface over a bitmap in memory, into which an image is drawn scaled
// and from which an image is made. Two kinds are modelled, those the application needs: 8-bit
// grey without alpha, and 8-bit RGB with premultiplied alpha first (ARGB bytes; BGRA with the
// 32-bit little-endian byte order). The memory is the caller's buffer or, given none, the
// context's own. A host may install a graphics backend that refuses contexts (a machine out of
// memory); with none installed every valid request succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"

namespace platform::cg {

enum class CGColorSpaceModel { monochrome, rgb };

class CGColorSpace {
  public:
    explicit CGColorSpace(CGColorSpaceModel model) : model_(model) {}
    CGColorSpaceModel model() const { return model_; }

  private:
    CGColorSpaceModel model_;
};
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();

using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGImageAlphaNone = 0;
inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedLast = 1;
inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;

enum CGInterpolationQuality : std::int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};

class CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

// Row padding when the caller passes 0 bytes per row: width x bytes per pixel, rounded up to a
// multiple of 64 bytes (one cache line), so every row starts aligned.
inline constexpr std::size_t kCGBitmapRowAlignment = 64;

// A context of `width` x `height` pixels over `data` (which must hold bytesPerRow x height
// bytes and outlive the context), or over memory of its own, zeroed, when `data` is null.
// Null for anything but the two kinds above at 8 bits per component, for a zero side, for rows
// shorter than width x bytes per pixel, for a bitmap over 2^31 bytes, or when the installed
// graphics backend refuses it.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);

std::size_t CGBitmapContextGetWidth(const CGContextRef& context);
std::size_t CGBitmapContextGetHeight(const CGContextRef& context);
std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context);

void CGContextSetInterpolationQuality(const CGContextRef& context, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(const CGContextRef& context);

// Draws `image` scaled into `rect` (user space: origin at the bottom left of the bitmap, one
// unit per pixel; edges rounded to whole pixels, the rest clipped), over what is there (source
// over). A shrinking draw at the default, medium or high quality is an area average: each
// target pixel is the mean of the source area it covers, each source pixel weighted by its
// overlap in 1/256ths of a pixel per axis, so every source pixel contributes (a small bright
// block is never lost). Every other draw takes the nearest source pixel. Into a grey context a
// colour becomes grey = (77 R + 150 G + 29 B) / 256, the integer form of the 0.299 / 0.587 /
// 0.114 luma weights.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const cf::CGImageRef& image);

// An image of the context's pixels as they are now (a copy, in the context's layout and bytes
// per row); null for a null context.
cf::CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);

// The graphics service behind the contexts; a host installs one to refuse contexts.
class GraphicsBackend {
  public:
    virtual ~GraphicsBackend() = default;
    virtual bool allowsBitmapContext(std::size_t width, std::size_t height) = 0;
};
void installGraphicsBackend(std::shared_ptr<GraphicsBackend> backend);

// The area-average shrink behind the scaled draw, on raw interleaved 8-bit samples: `channels`
// samples per pixel, source rows `sourceBytesPerRow` apart; writes targetWidth x targetHeight
// pixels of the same layout, rows `targetBytesPerRow` apart. Both target sides must be at most
// the source's. Exposed for the benchmark and the quality test.
void areaAverage(const std::uint8_t* source, std::size_t sourceWidth, std::size_t sourceHeight,
                 std::size_t sourceBytesPerRow, std::size_t channels, std::uint8_t* target,
                 std::size_t targetWidth, std::size_t targetHeight, std::size_t targetBytesPerRow);

}  // namespace platform::cg
