// Dock badge texts come from the Dock's accessibility tree and window captures come back at
// whatever size the window server makes them. A badge text must read as a count exactly when it
// is a decimal number in range; capture sides, the too-small test, the downscale and the frame
// cache must keep their bounds for any frame and any image size.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/stage/FullSizeFrameCache.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/cf/CF.h"
#include "platform/runtime/Clock.h"
#include "tests/fuzz/FuzzValues.h"
#include "vexilo/tracking/AppWindowState.h"
#include "vexilo/tracking/DockBadgeStore.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;
using fuzzing::FuzzInput;
using fuzzing::require;

// Distinct pids keep the Dock and Mail records apart in the workspace's lookup.
constexpr pid_t kDock = 2;
constexpr pid_t kMail = 3;
// Badge candidates with signs, a number beyond 64 bits and the empty text, each on one side of the
// count rule.
constexpr std::string_view kTexts[] = {"AXList", "AXApplicationDockItem", "Mail", "3", "-12",
                                       "+7",     "99999999999999999999",  ""};

// A decimal count the long way: an optional sign and digits only, within 64 bits.
std::optional<std::int64_t> decimalCount(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign or the empty text is not a count, so "-" and "" give nothing.
    if (text.empty()) return std::nullopt;
    // 2^63 is the magnitude of INT64_MIN, one more than INT64_MAX, so it is allowed only with a
    // minus sign.
    constexpr std::uint64_t kLargestMagnitude = std::uint64_t{1} << 63;  // of INT64_MIN
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Holds exactly when magnitude * 10 + digit stays at or below 2^63. Example:
        // 922337203685477580 with digit 8 passes, since (2^63 - 8) / 10 is that number, and gives
        // 2^63; with digit 9 the bound falls to 922337203685477579 and the text is refused.
        if (magnitude > (kLargestMagnitude - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // Negating 2^63 after casting it to int64 would overflow, so that one magnitude maps
        // straight to INT64_MIN.
        return magnitude == kLargestMagnitude ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    // "+9223372036854775808" is out of range, while the same digits after "-" are accepted.
    if (magnitude == kLargestMagnitude) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

void checkBadgeText(const std::string& text) {
    // The parser must agree with the reference on every text: "+7" gives 7, "-12" gives -12, and "
    // 3" or "3a" give nothing.
    require(vexilo::AppWindowState::parseBadgeCount(text) == decimalCount(text),
            "a badge reads as a count exactly when it is a decimal number in range");
}

void checkDockBadge(FuzzInput& in) {
    // The Dock process and one application process, the only records the workspace will return.
    std::vector<platform::appkit::ProcessRecord> processes{
        {.pid = kDock, .bundleIdentifier = "com.apple.dock", .localizedName = "Dock"},
        {.pid = kMail, .bundleIdentifier = "com.example.mail", .localizedName = "Mail"}};
    auto accessibility = std::make_shared<fuzzing::FuzzAccessibility>(in, kTexts);
    const fuzzing::InstalledServices services(
        accessibility, std::make_shared<fuzzing::FuzzWindowServer>(in, nullptr),
        std::make_shared<fuzzing::FuzzWorkspace>(processes));
    vexilo::DockBadgeStore store;
    (void)store.refreshBadge(kMail);
    // Only a badge the store kept after the refresh is checked against the count rule.
    if (auto badge = store.badge(kMail)) checkBadgeText(*badge);
    (void)store.refreshBadges({kMail, kDock});
}

cf::CGImageRef anyImage(FuzzInput& in) {
    // Sides of 0 to 79 pixels, so images with no pixels at all come up.
    const std::size_t width = in.below(80), height = in.below(80);
    return cf::Image::filled(width, height, {in.byte(), in.byte(), in.byte(), in.byte()});
}

void checkSizes(FuzzInput& in) {
    const double side = in.number();
    const std::size_t pixels = vistrel::captureDimension(side);
    // Any side, NaN and the infinities included, must land inside the bounds. Example: 12.7 gives
    // 12.
    require(pixels >= 1 && pixels <= 16384, "a capture side lies in [1, 16384]");
    if (std::isfinite(side) && side >= 1 && side < 16384) {
        require(pixels == static_cast<std::size_t>(side), "a capture side is truncated");
    }

    const auto image = anyImage(in);
    const cg::CGSize size{in.number(), in.number()};
    // The negated comparisons also catch NaN, for which both < and > are false.
    if (!(size.width > 0) || !(size.height > 0)) {
        require(!vistrel::isTooSmall(image, size), "no capture is too small for an empty side");
    } else {
        (void)vistrel::isTooSmall(image, size);
    }

    // A width limit of 0 to 699; 0 is treated as 1 in the check below.
    const std::size_t maxWidth = in.below(700);
    if (auto small = vistrel::downscaledImage(image, maxWidth)) {
        require(small->width() >= 1 && small->height() >= 1, "a downscaled image has pixels");
        require(small->width() <= std::max<std::size_t>(maxWidth, 1) &&
                    small->width() <= image->width(),
                "a downscaled image is at most as wide as asked and never enlarged");
    }
}

void checkFrameCache(FuzzInput& in) {
    // The clock always answers the same default Instant, so time never passes for the cache during
    // one input.
    vistrel::FullSizeFrameCache cache(std::nullopt, [] { return platform::runtime::Instant{}; });
    for (std::size_t i = in.below(4) + 1; i > 0; --i) {
        // Small signed and 0 to 2 key parts make repeated keys likely, so stores overwrite and
        // lookups hit.
        const vistrel::FullSizeFrameCache::Key key{in.integer<std::int8_t>(),
                                                   in.integer<std::uint8_t>() % 3u};
        const cg::CGSize logical{in.number(), in.number()};
        const bool stored = cache.storeFrame(anyImage(in), key, logical);
        if (stored) require(logical.width > 0 && logical.height > 0, "stored sides are above 0");
        const cg::CGSize asked{in.number(), in.number()};
        if (auto entry = cache.lookupFrame(key, asked)) {
            // A lookup may return a frame whose stored size is off by up to 2 points in each side.
            require(std::abs(entry->logicalSize.width - asked.width) <= 2.0 &&
                        std::abs(entry->logicalSize.height - asked.height) <= 2.0,
                    "a frame is found only for a size within 2 points");
            require(entry->image->width() <= vistrel::FullSizeFrameCache::maxWidth,
                    "a cached frame is at most 600 pixels wide");
        }
    }
    const auto snapshot = cache.snapshot();
    // After any sequence of stores, the total cost must be within the limit.
    require(snapshot.totalCost <= vistrel::FullSizeFrameCache::costLimit,
            "the cache stays within its cost");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initializer runs only on the first input, so every input runs against the same
    // manual clock.
    static const bool clock = [] {
        platform::runtime::installClock(std::make_shared<platform::runtime::ManualClock>());
        return true;
    }();
    (void)clock;
    FuzzInput in(data, size);
    // The Dock first, so that a seed can spell out its answers from the input's start.
    checkDockBadge(in);
    // Any bytes up to 32, not only UTF-8, checked directly against the reference parser.
    checkBadgeText(in.text(32));
    checkSizes(in);
    checkFrameCache(in);
    return 0;
}
