// The last good full-size capture of each window, kept as a copy at most 600 pixels wide with
// the window's size in points at the time, so that a later capture that comes back far smaller
// than the window (a window Stage Manager holds in the strip) can be shown from it instead.
// Bounded by 32 MiB of pixels, least recently used first out, and by a time to live of 600
// seconds that the reads apply. Every operation may be called from any thread; one lock guards
// the table and is held only for table work and the clock.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Subject.h"
#include "platform/runtime/Subscription.h"
#include "vexilo/tracking/WindowEvent.h"

namespace vistrel {

class FullSizeFrameCache {
  public:
    struct Key {
        std::int32_t pid = 0;
        platform::cg::CGWindowID windowID = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            std::size_t h = std::hash<std::int32_t>{}(key.pid);
            return h ^ (std::hash<std::uint32_t>{}(key.windowID) + 0x9e3779b97f4a7c15ULL +
                        (h << 6) + (h >> 2));
        }
    };
    struct Entry {
        platform::cf::CGImageRef image;
        platform::cg::CGSize logicalSize{};
        platform::runtime::Instant storedAt{};
        std::int64_t cost = 0;  // bytes per row x rows of `image`
    };
    // The time source of every store and age. Ages are intervals, so the real one is the
    // continuous clock: a wall clock stepped backwards cannot keep an entry fresh.
    using Clock = std::function<platform::runtime::Instant()>;
    using Events = platform::runtime::Publisher<vexilo::WindowEvent>;

    static constexpr std::int64_t costLimit = 33554432;
    static constexpr double ttl = 600.0;
    static constexpr std::size_t maxWidth = 600;
    static constexpr double sizeTolerance = 2.0;

    static platform::runtime::Instant systemClock() { return platform::runtime::now(); }

    // Subscribes to `events` once, here; the handler holds the table weakly and runs on the
    // sending thread. Without events (tests) nothing is subscribed.
    explicit FullSizeFrameCache(std::optional<Events> events = std::nullopt,
                                Clock now = systemClock);
    ~FullSizeFrameCache();
    FullSizeFrameCache(const FullSizeFrameCache&) = delete;
    FullSizeFrameCache& operator=(const FullSizeFrameCache&) = delete;

    // Stores a downscaled copy of `image` for `key`; false (and nothing changed) for a logical
    // side that is not above 0, a blank image, one that cannot be downscaled, or a copy whose
    // cost alone is over the limit.
    bool storeFrame(const platform::cf::CGImageRef& image, Key key,
                    platform::cg::CGSize logicalSize);
    // The entry when it is fresh and its logical size is within 2 points of `logicalSize` on
    // both sides (it becomes the most recently used; its age is kept). An expired or
    // mismatched entry is removed.
    std::optional<Entry> lookupFrame(Key key, platform::cg::CGSize logicalSize);
    // The logical size of a fresh entry; changes nothing.
    std::optional<platform::cg::CGSize> freshLogicalSize(Key key) const;
    // Drops every entry of the window number, under every process id.
    void evictWindow(platform::cg::CGWindowID windowID);
    // A disappeared window is evicted; every other event is ignored.
    void handleWindowEvent(const vexilo::WindowEvent& event);

    // What the cache holds, least recently used first (tests, the demo).
    struct Snapshot {
        std::vector<std::pair<Key, Entry>> entries;
        std::int64_t totalCost = 0;
    };
    Snapshot snapshot() const;

  private:
    struct Table;
    const Clock now_;
    std::shared_ptr<Table> table_;
    platform::runtime::Subscription cancellable_;
};

// Whether the image is one flat colour: drawn into an 8 x 8 grey bitmap, every sample within 2
// of the first. An image that cannot be drawn (no context) is not blank.
bool isBlankImage(const platform::cf::CGImageRef& image);

// A copy at most `maxWidth` pixels wide (never enlarged; the width alone sets the scale; sides
// rounded half away from zero, at least 1), redrawn at medium quality into an RGB image with
// premultiplied alpha first; nothing for an empty image or when no context can be made.
platform::cf::CGImageRef downscaledImage(const platform::cf::CGImageRef& image,
                                         std::size_t maxWidth);

}  // namespace vistrel
