// The frame cache's image work and table, and the thumbnail generator's capture sharing.
//
// Frames of 1440 x 900, 2880 x 1800 and 5120 x 2880 BGRA pixels: the downscale to 600 pixels
// wide and the 8 x 8 blank test, each beside one streaming read of the same bytes (the memory
// floor) and beside cairo's own filtered downscale of the same frame (CAIRO_FILTER_GOOD, its
// box filter when shrinking). The cache's store, lookup and eviction at 10,000 entries, on one
// thread and on four, beside a bare unordered_map lookup under a mutex. N cards x M concurrent
// thumbnail requests on the simulated machine: captures made against windows.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "app/stage/FullSizeFrameCache.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "sim/World.h"

namespace {

namespace cf = platform::cf;
using vistrel::FullSizeFrameCache;

struct FrameSize {
    std::size_t width, height;
};
// Each entry is picked by a benchmark argument from 0 to 2 through frameArgs, and frame() keeps
// one cached image per entry, so the two arrays must stay the same length.
constexpr FrameSize kFrames[] = {{1440, 900}, {2880, 1800}, {5120, 2880}};

// A frame with content everywhere (not blank), made once per size.
const cf::ImageRef& frame(int index) {
    // Each slot is built on the first call for its index and reused by every benchmark after it;
    // the benchmarks call frame() before their timed loop, so building it is never timed.
    static cf::ImageRef frames[3];
    if (!frames[index]) {
        const auto [w, h] = kFrames[index];
        std::vector<std::uint8_t> bytes(w * h * 4);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Each byte takes a value computed from its index, so neighbouring bytes differ and
            // the frame has content everywhere.
            bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
        }
        // Every fourth byte from offset 3 is the alpha of a BGRA pixel, so setting it to 255 makes
        // every pixel opaque.
        for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
        // The row stride is exactly w * 4 with no padding, and the bytes are moved into the image.
        frames[index] = cf::Image::create(w, h, w * 4, std::move(bytes));
    }
    return frames[index];
}

// Registers one run per frame size, with arguments 0, 1 and 2.
void frameArgs(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 3; ++i) b->Arg(i);
}

// The bytes processed are the whole frame times the iterations, so every image benchmark reports
// throughput against the same input size; the label reads like "2880x1800".
void setBytes(benchmark::State& state, const cf::ImageRef& image) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->bytes().size()));
    state.SetLabel(std::to_string(image->width()) + "x" + std::to_string(image->height()));
}

void BM_StreamingRead(benchmark::State& state) {
    const auto& image = frame(static_cast<int>(state.range(0)));
    const auto bytes = image->bytes();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // The loop reads 64-bit words, and every frame size divides evenly: 1440 x 900 x 4 =
        // 5,184,000 bytes, which is 648,000 words with no tail left over.
        const auto* words = reinterpret_cast<const std::uint64_t*>(bytes.data());
        const std::size_t n = bytes.size() / 8;
        for (std::size_t i = 0; i < n; ++i) sum += words[i];
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, image);
}
BENCHMARK(BM_StreamingRead)->Apply(frameArgs)->Unit(benchmark::kMillisecond);

void BM_Downscale(benchmark::State& state) {
    const auto& image = frame(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vistrel::downscaledImage(image, 600));
    setBytes(state, image);
}
BENCHMARK(BM_Downscale)->Apply(frameArgs)->Unit(benchmark::kMillisecond);

void BM_BlankTest(benchmark::State& state) {
    const auto& image = frame(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vistrel::isBlankImage(image));
    setBytes(state, image);
}
BENCHMARK(BM_BlankTest)->Apply(frameArgs)->Unit(benchmark::kMillisecond);

void BM_CairoDownscale(benchmark::State& state) {
    const auto& image = frame(static_cast<int>(state.range(0)));
    const int w = static_cast<int>(image->width()), h = static_cast<int>(image->height());
    // The target height keeps the aspect ratio, rounded to nearest: 1440 x 900 gives 375, and 5120
    // x 2880 gives 337.5 + 0.5, which truncates to 338.
    const int tw = 600, th = static_cast<int>(h * 600.0 / w + 0.5);
    // The source surface is made once, outside the timed loop, over the frame's own bytes and its
    // stride, so the pixels are not copied into cairo.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(image->bytes().data()), CAIRO_FORMAT_ARGB32, w, h,
        static_cast<int>(image->bytesPerRow()));
    for (auto _ : state) {
        // Creating and destroying the target happen inside the timed loop.
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
        cairo_t* cr = cairo_create(target);
        // The scale maps the whole source onto the target, for example 600 / 1440 horizontally.
        cairo_scale(cr, static_cast<double>(tw) / w, static_cast<double>(th) / h);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter must be set after cairo_set_source_surface, because it applies to the pattern
        // that call creates.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The flush finishes the drawing before the target's data is read.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(source);
    setBytes(state, image);
}
BENCHMARK(BM_CairoDownscale)->Apply(frameArgs)->Unit(benchmark::kMillisecond);

// 10,000 entries of 8 x 8 frames (512 bytes each, well inside the cost limit).
constexpr std::uint32_t kEntries = 10000;

// One 8 x 8 image is shared by every cache entry; the stride of 32 is 8 pixels of 4 bytes, and
// only the first pixel's three colour bytes are zeroed.
const cf::ImageRef& tinyFrame() {
    static const cf::ImageRef image = [] {
        std::vector<std::uint8_t> bytes(8 * 8 * 4, 255);
        bytes[0] = bytes[1] = bytes[2] = 0;
        return cf::Image::create(8, 8, 32, std::move(bytes));
    }();
    return image;
}

// The cache is allocated once, never freed, and filled with keys {1, 0} to {1, 9999}; the lookup,
// store and evict benchmarks and all their threads share this one table.
FullSizeFrameCache& filledCache() {
    static FullSizeFrameCache* cache = [] {
        auto* c = new FullSizeFrameCache();
        for (std::uint32_t i = 0; i < kEntries; ++i) c->storeFrame(tinyFrame(), {1, i}, {8, 8});
        return c;
    }();
    return *cache;
}

void BM_CacheLookup(benchmark::State& state) {
    auto& cache = filledCache();
    // Threads start at different keys (0, 2503, 5006 and 7509 with four threads), and i % kEntries
    // wraps back to the filled range.
    std::uint32_t i = static_cast<std::uint32_t>(state.thread_index()) * 2503;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.lookupFrame({1, i % kEntries}, {8, 8}));
        ++i;
    }
}
// With several threads, wall time is reported rather than the CPU time of the main thread.
BENCHMARK(BM_CacheLookup)->Threads(1)->Threads(4)->UseRealTime();

void BM_CacheStore(benchmark::State& state) {
    auto& cache = filledCache();
    std::uint32_t i = static_cast<std::uint32_t>(state.thread_index()) * 2503;
    for (auto _ : state) {
        // Every key stored here is already in the table, so each store replaces an existing entry.
        benchmark::DoNotOptimize(cache.storeFrame(tinyFrame(), {1, i % kEntries}, {8, 8}));
        ++i;
    }
}
BENCHMARK(BM_CacheStore)->Threads(1)->Threads(4)->UseRealTime();

// Evicting walks the whole table (a window may be stored under several processes); the entry
// is put back outside the timing.
void BM_CacheEvict(benchmark::State& state) {
    auto& cache = filledCache();
    std::uint32_t i = static_cast<std::uint32_t>(state.thread_index()) * 2503;
    for (auto _ : state) {
        // Eviction takes only the window number; the entry is stored again untimed, so the table
        // is back to 10,000 entries for the iterations and benchmarks that follow.
        cache.evictWindow(i % kEntries);
        state.PauseTiming();
        cache.storeFrame(tinyFrame(), {1, i % kEntries}, {8, 8});
        state.ResumeTiming();
        ++i;
    }
}
BENCHMARK(BM_CacheEvict)->Threads(1)->Threads(4)->UseRealTime();

// This is the baseline for the cache lookup: the same key, entry and hash types, with one mutex
// held only for the find and the copy of the entry.
void BM_BareMapLookup(benchmark::State& state) {
    static std::mutex mutex;
    static const auto* map = [] {
        auto* m = new std::unordered_map<FullSizeFrameCache::Key, FullSizeFrameCache::Entry,
                                         FullSizeFrameCache::KeyHash>();
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            m->emplace(FullSizeFrameCache::Key{1, i}, FullSizeFrameCache::Entry{tinyFrame()});
        }
        return m;
    }();
    std::uint32_t i = static_cast<std::uint32_t>(state.thread_index()) * 2503;
    for (auto _ : state) {
        std::optional<FullSizeFrameCache::Entry> found;
        {
            std::lock_guard lock(mutex);
            const auto it = map->find({1, i % kEntries});
            if (it != map->end()) found = it->second;
        }
        benchmark::DoNotOptimize(found);
        ++i;
    }
}
BENCHMARK(BM_BareMapLookup)->Threads(1)->Threads(4)->UseRealTime();

// N cards, each asking M times at once for its window's thumbnail while the captures run.
void BM_ConcurrentThumbnails(benchmark::State& state) {
    // The first argument is the number of cards, and the second is the number of requests each
    // card makes at once.
    const auto cards = static_cast<int>(state.range(0));
    const auto requests = static_cast<int>(state.range(1));
    std::int64_t captures = 0, windows = 0;
    for (auto _ : state) {
        // Each iteration builds a fresh runtime and machine, so captures never carry over between
        // iterations; the guard keeps the world installed until the iteration ends.
        platform::runtime::DeterministicRuntime runtime;
        sim::World world;
        auto guard = world.install();
        const pid_t app = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
        std::vector<platform::cg::CGWindowID> ids;
        for (int n = 0; n < cards; ++n) ids.push_back(world.openWindow(app, {.title = "Card"}));
        // A 50 ms capture latency keeps captures outstanding while later requests arrive, which is
        // what lets requests share a capture.
        world.capture().setLatency(std::chrono::milliseconds(50));
        auto generator =
            vistrel::ThumbnailGenerator::create({.stageManagerEnabled = [] { return false; }});
        std::vector<platform::runtime::JoinHandle<cf::CGImageRef>> handles;
        for (int m = 0; m < requests; ++m) {
            for (auto id : ids) {
                // Every request is its own main-queue task: cards x requests handles, for example
                // 16 x 32 = 512.
                handles.push_back(platform::runtime::spawn(
                    platform::runtime::mainQueue(),
                    generator->thumbnail(vistrel::WindowInfo({.id = id, .pid = app}))));
            }
        }
        // This stops once every handle has finished or the one-minute limit is reached; the result
        // is not checked.
        runtime.runUntil(
            [&] {
                for (const auto& h : handles) {
                    if (!h.isFinished()) return false;
                }
                return true;
            },
            std::chrono::minutes(1));
        int made = 0;
        // The comparison adds 1 for each capture-list call in the journal, and the total also
        // includes the capture's per-window image requests.
        for (const auto& e : world.journal()) made += e.call == "CGSHWCaptureWindowList";
        captures += made + world.capture().windowImageRequests();
        windows += cards;
    }
    // kAvgIterations divides by the iterations, so captures and windows are per run; when captures
    // equals windows, each window was captured once despite its M requests.
    state.counters["captures"] =
        benchmark::Counter(static_cast<double>(captures), benchmark::Counter::kAvgIterations);
    state.counters["windows"] =
        benchmark::Counter(static_cast<double>(windows), benchmark::Counter::kAvgIterations);
    // This is a plain per-run number and is not averaged.
    state.counters["requests"] = cards * requests;
}
BENCHMARK(BM_ConcurrentThumbnails)
    ->Args({4, 1})
    ->Args({4, 8})
    ->Args({16, 8})
    ->Args({16, 32})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
