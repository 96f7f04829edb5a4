#include "platform/cg/CGBitmapContext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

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

    // The pixels, to draw into. Pixels of the context's own that an image took (see
    // CGBitmapContextCreateImage) are copied back first, so the image never changes.
    std::uint8_t* pixels() {
        if (lent) {
            own.assign(data, data + bytesPerRow * height);
            data = own.data();
            lent.reset();
        }
        return const_cast<std::uint8_t*>(data);
    }
    bool ownsPixels() const { return own.data() == data; }

    const std::uint8_t* data = nullptr;  // the caller's buffer, `own`, or `lent`'s bytes
    std::vector<std::uint8_t> own;
    cf::CGImageRef lent;  // the image that took `own` and whose bytes `data` reads until a draw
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

// One target pixel's share of the source along one axis: the source pixels [first, first +
// count), the first weighing `head` 1/256ths of a pixel, the last `tail` (0 when the span is
// one pixel), each one between them a whole pixel (256); `weight` is the sum of the weights,
// the `weightClass`-th of the axis's distinct weights.
struct Span {
    std::size_t first = 0, count = 0;
    std::uint32_t head = 0, tail = 0;
    std::uint64_t weight = 0;
    std::size_t weightClass = 0;
};

// The spans of the target pixels along one axis (target at most source), and their distinct
// weights: two as a rule, the rounded boundaries lying a floor or a ceiling of a step apart.
struct Axis {
    std::vector<Span> spans;
    std::vector<std::uint64_t> weights;
};

Axis axis(std::size_t source, std::size_t target) {
    const auto b = boundaries(source, target);
    Axis a;
    a.spans.resize(target);
    for (std::size_t j = 0; j < target; ++j) {
        const std::size_t first = b[j] / 256;
        const std::size_t end = std::min<std::size_t>(source, (b[j + 1] + 255) / 256);
        const std::uint64_t weight = b[j + 1] - b[j];
        auto known = std::find(a.weights.begin(), a.weights.end(), weight);
        if (known == a.weights.end()) known = a.weights.insert(a.weights.end(), weight);
        a.spans[j] = {first,
                      end - first,
                      overlap(first, b[j], b[j + 1]),
                      end - first > 1 ? overlap(end - 1, b[j], b[j + 1]) : 0,
                      weight,
                      static_cast<std::size_t>(known - a.weights.begin())};
    }
    return a;
}

// Whole-weight rows are summed unweighted in 16-bit lanes: 257 rows of 255 fit, 256 are taken
// before the lanes are carried into the band's sums.
constexpr std::size_t kLaneRows = 256;
// Rows added in one sweep over the samples.
constexpr std::size_t kGroupRows = 8;

// How far ahead of a sweep its rows are fetched, and how many samples a sweep takes between
// fetches (one cache line). A band's rows are read side by side, more streams at once than the
// hardware prefetcher follows at full speed; asked ahead (a hint, never a fault), the memory
// keeps up.
constexpr std::size_t kFetchAhead = 2048;
constexpr std::size_t kFetchBlock = 64;

// body(i) for each sample i below `samples`, in blocks of kFetchBlock, each block asking for
// the bytes kFetchAhead further on in each of the `N` rows. g++ vectorises each block.
template <std::size_t N, class Body>
inline void sweep(const std::uint8_t* const (&rows)[N], std::size_t samples, Body&& body) {
    std::size_t i = 0;
    for (; i + kFetchBlock <= samples; i += kFetchBlock) {
        for (const std::uint8_t* row : rows) __builtin_prefetch(row + i + kFetchAhead);
        for (std::size_t j = i; j < i + kFetchBlock; ++j) body(j);
    }
    for (; i < samples; ++i) body(i);
}

// A band of N + 2 rows (N at most kGroupRows; the bottom row may be the top one, weighing 0),
// each sample summed down it in one sweep: out[i] = head x top[i] + 256 x (the N rows between)
// + tail x bottom[i]. A weight is at most 256, so each product fits 16 bits, as do the sums of
// the rows between.
template <std::size_t N, class Wide>
void sumBandRows(const std::uint8_t* top, const std::uint8_t* bottom, std::size_t bytesPerRow,
                 std::size_t samples, std::uint16_t head, std::uint16_t tail,
                 Wide* __restrict out) {
    const std::uint8_t* rows[N + 2] = {top, bottom};
    for (std::size_t k = 0; k < N; ++k) rows[k + 2] = top + (k + 1) * bytesPerRow;
    sweep(rows, samples, [&](std::size_t i) {
        unsigned sum = 0;
        for (std::size_t k = 2; k < N + 2; ++k) sum += rows[k][i];
        out[i] = Wide{static_cast<std::uint16_t>(head * top[i])} +
                 Wide{static_cast<std::uint16_t>(tail * bottom[i])} + (Wide{sum} << 8);
    });
}

// lanes[i] (+)= the sum of sample i of N rows `bytesPerRow` apart from `row`; the first group
// of a run of lanes is assigned, so they need no clearing.
template <std::size_t N>
void addRows(bool first, const std::uint8_t* row, std::size_t bytesPerRow, std::size_t samples,
             std::uint16_t* lanes) {
    const std::uint8_t* rows[N];
    for (std::size_t k = 0; k < N; ++k) rows[k] = row + k * bytesPerRow;
    const auto add = [&](auto assign) {
        sweep(rows, samples, [&](std::size_t i) {
            unsigned sum = assign ? 0 : lanes[i];
            for (std::size_t k = 0; k < N; ++k) sum += rows[k][i];
            lanes[i] = static_cast<std::uint16_t>(sum);
        });
    };
    if (first) return add(std::true_type{});
    add(std::false_type{});
}

// The instances for a count of rows chosen at run time: sumBandRows<n>, n from 0 to
// kGroupRows, at index n, and addRows<n>, n from 1, at index n - 1.
template <class Wide, std::size_t... N>
constexpr auto bandRowSummers(std::index_sequence<N...>) {
    return std::array{&sumBandRows<N, Wide>...};
}
template <class Wide>
constexpr auto kSumBandRows = bandRowSummers<Wide>(std::make_index_sequence<kGroupRows + 1>{});
template <std::size_t... N>
constexpr auto rowAdders(std::index_sequence<N...>) {
    return std::array{&addRows<N + 1>...};
}
constexpr auto kAddRows = rowAdders(std::make_index_sequence<kGroupRows>{});

// The band of source rows under one target row, each sample summed down the band with its
// row's weight: out[i] = head x first[i] + 256 x (the rows between) + tail x last[i]. A band of
// up to kGroupRows rows between is one sweep; a taller one adds its rows between in groups in
// 16-bit lanes, carried into `out` every 256 rows. Each source byte is read from memory once.
template <class Wide>
void sumBand(const std::uint8_t* top, std::size_t bytesPerRow, std::size_t samples,
             const Span& band, std::uint16_t* lanes, Wide* out) {
    const std::uint8_t* bottom = top + (band.count - 1) * bytesPerRow;  // the top when one row
    const auto head = static_cast<std::uint16_t>(band.head);
    const auto tail = static_cast<std::uint16_t>(band.tail);
    const std::size_t end = std::max<std::size_t>(band.count, 2) - 1;  // rows between: [1, end)
    if (end - 1 <= kGroupRows) {
        return kSumBandRows<Wide>[end - 1](top, bottom, bytesPerRow, samples, head, tail, out);
    }
    kSumBandRows<Wide>[0](top, bottom, bytesPerRow, samples, head, tail, out);
    for (std::size_t row = 1; row < end;) {
        const std::size_t chunkEnd = std::min(end, row + kLaneRows);
        for (bool first = true; row < chunkEnd; first = false) {
            const std::size_t n = std::min(kGroupRows, chunkEnd - row);
            kAddRows[n - 1](first, top + row * bytesPerRow, bytesPerRow, samples, lanes);
            row += n;
        }
        for (std::size_t i = 0; i < samples; ++i) out[i] += Wide{lanes[i]} << 8;
    }
}

// Division by a fixed divisor d of numerators below 2^31 as one multiply: with
// s = 31 + ceil(log2 d) and m = ceil(2^s / d), floor(n m / 2^s) = floor(n / d) for each such n,
// since the excess n (m d - 2^s) / (d 2^s) stays below 1 / d. Also holds d / 2, the rounding.
struct Divider {
    explicit Divider(std::uint64_t d)
        : shift(31 + static_cast<unsigned>(std::bit_width(d - 1))),
          multiplier(((std::uint64_t{1} << shift) + d - 1) / d),
          half(static_cast<std::uint32_t>(d / 2)) {}
    std::uint32_t operator()(std::uint32_t n) const {
        return static_cast<std::uint32_t>((n * multiplier) >> shift);
    }

    unsigned shift;
    std::uint64_t multiplier;  // at most 2^32, so n m < 2^63
    std::uint32_t half;
};

// Areas up to this many 1/65536ths of a pixel keep every sum of a target pixel, and the sum
// plus half the area, below 2^31: 32-bit sums and the dividers above.
constexpr std::uint64_t kNarrowArea = (std::uint64_t{1} << 31) / 256 - 1;

// One target row from its band's sums `v` (one per source sample): each target pixel the
// weighted sum of its span of columns over its area, rounded. `Narrow`: every sum of a target
// pixel and half its area fit 31 bits, and `dividers` hold one divider per column weight;
// otherwise 64-bit sums and a division. `Channels` is the samples per pixel, or 0 to take
// `channelCount`.
template <bool Narrow, std::size_t Channels, class Wide>
void averageColumns(const Wide* v, std::size_t channelCount, const Axis& columns, const Span& band,
                    const std::vector<Divider>& dividers, std::uint8_t* out) {
    using Sum = std::conditional_t<Narrow, std::uint32_t, std::uint64_t>;
    constexpr std::size_t kMaxChannels = 4;
    const std::size_t channels = Channels ? Channels : channelCount;
    for (const Span& column : columns.spans) {
        const Wide* first = v + column.first * channels;
        const Wide* last = first + (column.count - 1) * channels;  // the first when one column
        Sum whole[kMaxChannels] = {};
        for (std::size_t x = 1; x + 1 < column.count; ++x) {
            for (std::size_t c = 0; c < channels; ++c) whole[c] += first[x * channels + c];
        }
        for (std::size_t c = 0; c < channels; ++c) {
            const Sum sum =
                Sum{column.head} * first[c] + Sum{column.tail} * last[c] + (whole[c] << 8);
            if constexpr (Narrow) {
                const Divider& divide = dividers[column.weightClass];
                out[c] = static_cast<std::uint8_t>(divide(sum + divide.half));
            } else {
                const std::uint64_t area = band.weight * column.weight;
                out[c] = static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
        out += channels;
    }
}

// One pixel's four 32-bit channel sums, added four at a time: GCC's vector extension, which
// becomes SSE2 on x86-64, NEON on ARM and plain code elsewhere.
typedef std::uint32_t Sums4 __attribute__((vector_size(16)));

inline Sums4 loadSums4(const std::uint32_t* p) {
    Sums4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The column stage of averageColumns<true, 4, std::uint32_t> for axes whose target pixels span
// at most `Whole` whole columns, with the same sums and the same rounding. Each pixel adds the
// `Whole` columns after its first, those past its own masked off, so the loop runs the same
// number of times for every pixel and its end is never mispredicted. `v` holds at least `Whole`
// pixels past the band's end, so the masked reads stay inside it.
template <std::size_t Whole>
void averageColumns4(const std::uint32_t* v, const Axis& columns,
                     const std::vector<Divider>& dividers, std::uint8_t* out) {
    // masks[k][x]: every bit set where x < k, the columns a pixel of k whole columns adds.
    static const auto masks = [] {
        std::array<std::array<Sums4, Whole>, Whole + 1> m{};
        for (std::size_t k = 0; k <= Whole; ++k) {
            for (std::size_t x = 0; x < k; ++x) m[k][x] = ~Sums4{};
        }
        return m;
    }();
    for (const Span& column : columns.spans) {
        const std::uint32_t* first = v + column.first * 4;
        const auto& mask = masks[column.count > 2 ? column.count - 2 : 0];
        Sums4 whole = {};
        for (std::size_t x = 0; x < Whole; ++x) whole += loadSums4(first + 4 * (x + 1)) & mask[x];
        const Divider& divide = dividers[column.weightClass];
        const Sums4 sum = loadSums4(first) * column.head +
                          loadSums4(first + 4 * (column.count - 1)) * column.tail + (whole << 8) +
                          divide.half;
        // Every load of the pixel is made before its first store: stores through a byte
        // pointer could alias anything and would make the compiler load again.
        const std::uint64_t multiplier = divide.multiplier;
        const unsigned shift = divide.shift;
        const auto q0 = (sum[0] * multiplier) >> shift, q1 = (sum[1] * multiplier) >> shift;
        const auto q2 = (sum[2] * multiplier) >> shift, q3 = (sum[3] * multiplier) >> shift;
        out[0] = static_cast<std::uint8_t>(q0);
        out[1] = static_cast<std::uint8_t>(q1);
        out[2] = static_cast<std::uint8_t>(q2);
        out[3] = static_cast<std::uint8_t>(q3);
        out += 4;
    }
}

// The widest masked column stage, and the one for an axis: the narrowest that covers its
// widest span, or none past kMaxMaskedWhole whole columns.
constexpr std::size_t kMaxMaskedWhole = 16;
using ColumnStage4 = void (*)(const std::uint32_t*, const Axis&, const std::vector<Divider>&,
                              std::uint8_t*);
ColumnStage4 maskedColumnStage(const Axis& columns) {
    std::size_t widest = 0;
    for (const Span& span : columns.spans) widest = std::max(widest, span.count);
    const std::size_t whole = widest > 2 ? widest - 2 : 0;
    if (whole <= 4) return &averageColumns4<4>;
    if (whole <= 8) return &averageColumns4<8>;
    if (whole <= kMaxMaskedWhole) return &averageColumns4<kMaxMaskedWhole>;
    return nullptr;
}

// The shrink itself, target rows [rowBegin, rowEnd): one pass down the source, a band of rows
// per target row, the band summed per sample and then across each target pixel's columns.
// Each finished row goes to `emit(ty, row)`.
template <bool Narrow, class Wide, std::size_t Channels, class Emit>
void shrinkRows(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::size_t pixels,
                std::size_t channels, const Axis& rows, const Axis& columns, std::size_t rowBegin,
                std::size_t rowEnd, Emit&& emit) {
    const std::size_t samples = pixels * channels;
    ColumnStage4 masked = nullptr;
    if constexpr (Narrow && Channels == 4 && std::is_same_v<Wide, std::uint32_t>) {
        masked = maskedColumnStage(columns);
    }
    // The masked column stage reads up to kMaxMaskedWhole pixels past the band.
    std::vector<Wide> band(samples + (masked ? kMaxMaskedWhole * channels : 0));
    std::vector<std::uint16_t> lanes(samples);
    std::vector<std::uint8_t> out(columns.spans.size() * channels);
    std::vector<Divider> dividers;
    for (std::size_t ty = rowBegin; ty < rowEnd; ++ty) {
        const Span& span = rows.spans[ty];
        sumBand(source + span.first * sourceBytesPerRow, sourceBytesPerRow, samples, span,
                lanes.data(), band.data());
        if constexpr (Narrow) {
            dividers.clear();
            for (std::uint64_t w : columns.weights) dividers.emplace_back(span.weight * w);
        }
        if constexpr (Narrow && Channels == 4 && std::is_same_v<Wide, std::uint32_t>) {
            if (masked) {
                masked(band.data(), columns, dividers, out.data());
                emit(ty, out.data());
                continue;
            }
        }
        averageColumns<Narrow, Channels>(band.data(), channels, columns, span, dividers,
                                         out.data());
        emit(ty, out.data());
    }
}

// The area-average shrink of target rows [rowBegin, rowEnd), each row handed to `emit`. The
// sums are 32 bits wide where the largest area allows (shrinks to about an eleventh a side),
// else 64; the band's sums alone take 64 bits only past 65,793 rows a band.
template <class Emit>
void shrink(const std::uint8_t* source, std::size_t sourceWidth, std::size_t sourceHeight,
            std::size_t sourceBytesPerRow, std::size_t channels, std::size_t targetWidth,
            std::size_t targetHeight, std::size_t rowBegin, std::size_t rowEnd, Emit&& emit) {
    const Axis columns = axis(sourceWidth, targetWidth);
    const Axis rows = axis(sourceHeight, targetHeight);
    const std::uint64_t bandWeight = *std::max_element(rows.weights.begin(), rows.weights.end());
    const std::uint64_t columnWeight =
        *std::max_element(columns.weights.begin(), columns.weights.end());
    const bool narrow = columnWeight <= kNarrowArea / bandWeight;
    const bool narrowBand = bandWeight <= std::numeric_limits<std::uint32_t>::max() / 255;
    const auto run = [&]<bool Narrow, class Wide>() {
        if (channels == 4) {
            shrinkRows<Narrow, Wide, 4>(source, sourceBytesPerRow, sourceWidth, channels, rows,
                                        columns, rowBegin, rowEnd, emit);
        } else {
            shrinkRows<Narrow, Wide, 0>(source, sourceBytesPerRow, sourceWidth, channels, rows,
                                        columns, rowBegin, rowEnd, emit);
        }
    };
    if (narrow) {
        run.template operator()<true, std::uint32_t>();
    } else if (narrowBand) {
        run.template operator()<false, std::uint32_t>();
    } else {
        run.template operator()<false, std::uint64_t>();
    }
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
template <cf::PixelFormat Format>
inline void toBGRA(const std::uint8_t* p, std::uint32_t out[4]) {
    if constexpr (Format == cf::PixelFormat::bgra) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
    } else if constexpr (Format == cf::PixelFormat::argb) {
        out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
    } else {
        out[0] = out[1] = out[2] = p[0], out[3] = 255;
    }
}

inline std::uint8_t over(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, source + (target * (255 - alpha) + 127) / 255));
}

// Source over: `width` scaled pixels in the layout `From` onto pixels in the layout `To`.
template <cf::PixelFormat From, cf::PixelFormat To>
void compositeRow(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    constexpr std::size_t inBytes = cf::bytesPerPixel(From), outBytes = cf::bytesPerPixel(To);
    for (std::size_t x = 0; x < width; ++x, in += inBytes, out += outBytes) {
        std::uint32_t s[4];
        toBGRA<From>(in, s);
        if constexpr (To == cf::PixelFormat::grey) {
            const std::uint32_t grey = (77 * s[2] + 150 * s[1] + 29 * s[0] + 128) >> 8;
            out[0] = over(grey, out[0], s[3]);
        } else if constexpr (To == cf::PixelFormat::bgra) {
            for (int c = 0; c < 4; ++c) out[c] = over(s[c], out[c], s[3]);
        } else {
            for (int c = 0; c < 4; ++c) out[3 - c] = over(s[c], out[3 - c], s[3]);
        }
    }
}

template <cf::PixelFormat From>
void compositeRowInto(const std::uint8_t* in, std::uint8_t* out, cf::PixelFormat to,
                      std::size_t width) {
    switch (to) {
        case cf::PixelFormat::bgra:
            return compositeRow<From, cf::PixelFormat::bgra>(in, out, width);
        case cf::PixelFormat::argb:
            return compositeRow<From, cf::PixelFormat::argb>(in, out, width);
        case cf::PixelFormat::grey:
            return compositeRow<From, cf::PixelFormat::grey>(in, out, width);
    }
}

void compositeRow(const std::uint8_t* in, cf::PixelFormat from, std::uint8_t* out,
                  cf::PixelFormat to, std::size_t width) {
    switch (from) {
        case cf::PixelFormat::bgra:
            return compositeRowInto<cf::PixelFormat::bgra>(in, out, to, width);
        case cf::PixelFormat::argb:
            return compositeRowInto<cf::PixelFormat::argb>(in, out, to, width);
        case cf::PixelFormat::grey:
            return compositeRowInto<cf::PixelFormat::grey>(in, out, to, width);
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
    shrink(source, sourceWidth, sourceHeight, sourceBytesPerRow, channels, targetWidth,
           targetHeight, 0, targetHeight, [&](std::size_t ty, const std::uint8_t* row) {
               std::memcpy(target + ty * targetBytesPerRow, row, targetWidth * channels);
           });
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
    const std::size_t outBytes = cf::bytesPerPixel(context->format);
    // The visible part: target rows [skipY, skipY + rows) and columns [skipX, skipX + columns),
    // at (x0, y0) in the context.
    const auto skipX = static_cast<std::size_t>(x0 - left);
    const auto skipY = static_cast<std::size_t>(y0 - rowTop);
    const auto columns = static_cast<std::size_t>(x1 - x0);
    const auto rows = static_cast<std::size_t>(y1 - y0);
    std::uint8_t* pixels = context->pixels();
    const auto place = [&](std::size_t ty, const std::uint8_t* row) {
        compositeRow(row + skipX * channels, from,
                     pixels + (static_cast<std::size_t>(y0) + ty - skipY) * context->bytesPerRow +
                         static_cast<std::size_t>(x0) * outBytes,
                     context->format, columns);
    };
    const bool shrinks = tw <= sw && th <= sh && (tw < sw || th < sh);
    const bool averaging = context->quality == kCGInterpolationDefault ||
                           context->quality == kCGInterpolationMedium ||
                           context->quality == kCGInterpolationHigh;
    if (shrinks && averaging) {
        // Row by row: only the visible rows are computed, each placed as it is done.
        shrink(image->bytes().data(), sw, sh, image->bytesPerRow(), channels, tw, th, skipY,
               skipY + rows, place);
        return;
    }
    std::vector<std::uint8_t> scaled(tw * th * channels);
    nearest(image->bytes().data(), sw, sh, image->bytesPerRow(), channels, scaled.data(), tw, th,
            tw * channels);
    for (std::size_t ty = skipY; ty < skipY + rows; ++ty) {
        place(ty, scaled.data() + ty * tw * channels);
    }
}

cf::CGImageRef CGBitmapContextCreateImage(const CGContextRef& context) {
    if (!context) return nullptr;
    if (context->ownsPixels()) {
        // The image takes the context's own pixels instead of a copy; the context reads them
        // from the image and copies them back before its next draw.
        auto image = cf::Image::create(context->width, context->height, context->bytesPerRow,
                                       std::exchange(context->own, {}), context->format);
        context->data = image->bytes().data();
        context->lent = image;
        return image;
    }
    std::vector<std::uint8_t> bytes(context->data,
                                    context->data + context->bytesPerRow * context->height);
    return cf::Image::create(context->width, context->height, context->bytesPerRow,
                             std::move(bytes), context->format);
}

}  // namespace platform::cg
