/*
 * Caches downscaled copies of window frames, keyed by process id and window number, in one table
 * behind one mutex that keeps its entries least recent first and sums their byte cost. storeFrame
 * replaces any entry for the key and then evicts from the least recent end until the total fits.
 * lookupFrame hands out only fresh entries of a matching size and drops the rest. A disappeared
 * window's entries go when the event arrives or when evictWindow is called.
 */
#include "app/stage/FullSizeFrameCache.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/cg/CGBitmapContext.h"

namespace vistrel {

namespace cf = platform::cf;
namespace cg = platform::cg;
using platform::runtime::Instant;

// The table and its lock; the event handler holds it weakly, so a delivery that races the
// cache's end finds nothing.
struct FullSizeFrameCache::Table {
    // The node holds its own position in order, so a hit or a removal can move or erase that list
    // node without searching the list.
    struct Node {
        Entry entry;
        std::list<Key>::iterator position;  // in `order`
    };

    mutable std::mutex lock;
    std::unordered_map<Key, Node, KeyHash> entries;  // guarded by lock
    std::list<Key> order;                            // guarded by lock: least recent first
    // guarded by lock: the process ids under which each window number has an entry, so that a
    // window's eviction finds its entries without a walk of the table.
    std::unordered_multimap<cg::CGWindowID, std::int32_t> pidsByWindow;
    std::int64_t totalCost = 0;  // guarded by lock

    // Lock held.
    void addEntry(const Key& key, Entry entry) {
        totalCost += entry.cost;
        order.push_back(key);
        entries.emplace(key, Node{std::move(entry), std::prev(order.end())});
        pidsByWindow.emplace(key.windowID, key.pid);
    }
    // Takes the key by value: callers may pass the key held by `order`, which this erases.
    void removeEntry(Key key) {
        const auto it = entries.find(key);
        if (it == entries.end()) return;
        totalCost -= it->second.entry.cost;
        order.erase(it->second.position);
        entries.erase(it);
        auto [first, last] = pidsByWindow.equal_range(key.windowID);
        for (auto pid = first; pid != last; ++pid) {
            if (pid->second == key.pid) {
                pidsByWindow.erase(pid);
                break;
            }
        }
    }
    // Splicing the node to the back marks the entry most recent and keeps the stored iterator
    // valid.
    void touchEntry(Node& node) { order.splice(order.end(), order, node.position); }

    void evictWindow(cg::CGWindowID windowID) {
        std::lock_guard guard(lock);
        // The pids are collected first because removeEntry erases pairs from pidsByWindow, which
        // would break the range being walked.
        std::vector<std::int32_t> pids;
        auto [first, last] = pidsByWindow.equal_range(windowID);
        for (auto pid = first; pid != last; ++pid) pids.push_back(pid->second);
        for (std::int32_t pid : pids) removeEntry(Key{pid, windowID});
    }
};

namespace {

// Fresh while younger than the time to live; a negative age (a clock handed in that went
// backwards) counts as fresh.
bool isFresh(Instant storedAt, Instant now) {
    return std::chrono::duration<double>(now - storedAt).count() < FullSizeFrameCache::ttl;
}

}  // namespace

FullSizeFrameCache::FullSizeFrameCache(std::optional<Events> events, Clock now)
    : now_(std::move(now)), table_(std::make_shared<Table>()) {
    if (!events) return;
    cancellable_ =
        events->subscribe([weak = std::weak_ptr<Table>(table_)](const vexilo::WindowEvent& event) {
            const auto* gone = std::get_if<vexilo::WindowDisappeared>(&event);
            if (!gone) return;
            if (const auto table = weak.lock()) table->evictWindow(gone->id);
        });
}

FullSizeFrameCache::~FullSizeFrameCache() = default;

bool FullSizeFrameCache::storeFrame(const cf::CGImageRef& image, Key key, cg::CGSize logicalSize) {
    // The checks are written as negations so that a NaN width or height is rejected too.
    if (!(logicalSize.width > 0) || !(logicalSize.height > 0)) return false;
    if (isBlankImage(image)) return false;
    cf::CGImageRef copy = downscaledImage(image, maxWidth);
    if (!copy) return false;
    const auto cost =
        static_cast<std::int64_t>(cf::CGImageGetBytesPerRow(copy) * cf::CGImageGetHeight(copy));
    std::lock_guard guard(table_->lock);
    // This check comes before anything is removed, so a copy dearer than the whole limit leaves
    // the key's current entry in place.
    if (cost > costLimit) return false;
    Table& t = *table_;
    t.removeEntry(key);
    t.addEntry(key, Entry{std::move(copy), logicalSize, now_(), cost});
    while (t.totalCost > costLimit && !t.order.empty()) t.removeEntry(t.order.front());
    return true;
}

std::optional<FullSizeFrameCache::Entry> FullSizeFrameCache::lookupFrame(Key key,
                                                                         cg::CGSize logicalSize) {
    std::lock_guard guard(table_->lock);
    Table& t = *table_;
    const auto it = t.entries.find(key);
    if (it == t.entries.end()) return std::nullopt;
    const Entry& entry = it->second.entry;
    // A stale entry is removed by the lookup that finds it.
    if (!isFresh(entry.storedAt, now_())) {
        t.removeEntry(key);
        return std::nullopt;
    }
    // With a tolerance of 1, an entry stored at 800×600 serves a request for 800.5×599 but is
    // dropped by a request for 802×600.
    if (std::abs(entry.logicalSize.width - logicalSize.width) <= sizeTolerance &&
        std::abs(entry.logicalSize.height - logicalSize.height) <= sizeTolerance) {
        t.touchEntry(it->second);
        return entry;
    }
    t.removeEntry(key);
    return std::nullopt;
}

// Unlike lookupFrame, this neither removes a stale entry nor changes its recency.
std::optional<cg::CGSize> FullSizeFrameCache::freshLogicalSize(Key key) const {
    std::lock_guard guard(table_->lock);
    const auto it = table_->entries.find(key);
    if (it == table_->entries.end() || !isFresh(it->second.entry.storedAt, now_())) {
        return std::nullopt;
    }
    return it->second.entry.logicalSize;
}

void FullSizeFrameCache::evictWindow(cg::CGWindowID windowID) { table_->evictWindow(windowID); }

void FullSizeFrameCache::handleWindowEvent(const vexilo::WindowEvent& event) {
    if (const auto* gone = std::get_if<vexilo::WindowDisappeared>(&event)) evictWindow(gone->id);
}

FullSizeFrameCache::Snapshot FullSizeFrameCache::snapshot() const {
    std::lock_guard guard(table_->lock);
    Snapshot s;
    s.totalCost = table_->totalCost;
    // Entries come out least recent first, and at() finds every key because order and entries are
    // changed together.
    for (const Key& key : table_->order) s.entries.emplace_back(key, table_->entries.at(key).entry);
    return s;
}

bool isBlankImage(const cf::CGImageRef& image) {
    std::uint8_t samples[64] = {};
    const auto context = cg::CGBitmapContextCreate(
        samples, 8, 8, 8, 8, cg::CGColorSpaceCreateDeviceGray(), cg::kCGImageAlphaNone);
    // An image that cannot be sampled counts as not blank, so it is still stored.
    if (!context) return false;
    cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 8, 8), image);
    for (std::uint8_t sample : samples) {
        // The image is blank when all 64 grey samples lie within 2 of the first: samples of 100,
        // 101 and 102 are blank, while 100 and 103 are not.
        if (std::abs(int{sample} - int{samples[0]}) > 2) return false;
    }
    return true;
}

cf::CGImageRef downscaledImage(const cf::CGImageRef& image, std::size_t maxWidth) {
    const std::size_t width = cf::CGImageGetWidth(image), height = cf::CGImageGetHeight(image);
    if (width == 0 || height == 0) return nullptr;
    // Images are never enlarged: with a maxWidth of 1500, 3000×2000 becomes 1500×1000 and 1000×800
    // stays as it is.
    const double scale = std::min(static_cast<double>(maxWidth) / static_cast<double>(width), 1.0);
    const auto side = [scale](std::size_t pixels) {
        // Sides are rounded but kept to at least one pixel, so with a maxWidth of 1500 a 6000×1
        // strip scales by 0.25 and keeps a height of 1 instead of rounding to 0.
        return static_cast<std::size_t>(std::max(1.0, std::round(pixels * scale)));
    };
    const std::size_t newWidth = side(width), newHeight = side(height);
    const auto context = cg::CGBitmapContextCreate(nullptr, newWidth, newHeight, 8, 0,
                                                   cg::CGColorSpaceCreateDeviceRGB(),
                                                   cg::kCGImageAlphaPremultipliedFirst);
    if (!context) return nullptr;
    cg::CGContextSetInterpolationQuality(context, cg::kCGInterpolationMedium);
    cg::CGContextDrawImage(
        context,
        cg::CGRectMake(0, 0, static_cast<double>(newWidth), static_cast<double>(newHeight)), image);
    return cg::CGBitmapContextCreateImage(context);
}

}  // namespace vistrel
