/*
 * Drives the thumbnail generator against the simulated desktop through one deterministic runtime,
 * which each generator call is run to completion on. Every window of the first Stage Manager tile
 * is captured and written as a PNG, one window is previewed full size on stage and then again off
 * stage, and the frame cache's entries are listed last. The report text builds up step by step,
 * and the first PNG that cannot be written is returned beside it.
 */
#include "demo/ThumbnailDemo.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/stage/StageManagerState.h"
#include "app/stage/ThumbnailGenerator.h"
#include "demo/DemoRecords.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"

namespace demo {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vistrel::FullSizePreviewResult;
using vistrel::WindowInfo;

namespace {

// Spawns the task on the main queue and advances the deterministic runtime until it finishes, for
// at most one minute of its time, then hands back its result.
template <class T>
T onMain(rt::DeterministicRuntime& runtime, rt::Task<T> task) {
    auto handle = rt::spawn(rt::mainQueue(), std::move(task));
    runtime.runUntil([&] { return handle.isFinished(); }, 1min);
    return *handle.result();
}

std::string sizeText(double w, double h) {
    char text[48];
    // "%.0f" rounds to whole numbers, so 479.6 by 300 prints as "480 x 300".
    std::snprintf(text, sizeof text, "%.0f x %.0f", w, h);
    return text;
}

const char* kindName(FullSizePreviewResult::Kind kind) {
    switch (kind) {
        case FullSizePreviewResult::Kind::fresh:
            return "fresh";
        case FullSizePreviewResult::Kind::cachedFrame:
            return "cachedFrame";
        case FullSizePreviewResult::Kind::tooSmall:
            return "tooSmall";
        case FullSizePreviewResult::Kind::unavailable:
            return "unavailable";
    }
    // Reached only for a value outside the four named kinds.
    return "?";
}

std::string describe(const FullSizePreviewResult& result) {
    std::string text = kindName(result.kind);
    if (result.image) {
        text += ", image " + sizeText(result.image->size().width, result.image->size().height) +
                " points";
    }
    if (result.logicalSize) {
        text += ", logical size " + sizeText(result.logicalSize->width, result.logicalSize->height);
    }
    return text;
}

}  // namespace

SceneOutput thumbnailDemo(sim::World& world, const std::filesystem::path& out) {
    rt::DeterministicRuntime runtime;
    std::string text = "Thumbnails of the first Stage Manager tile's windows:\n";
    const auto tiles = world.stageManager().tiles();
    // Without a tile there is nothing to capture, so no folder is made and no file is reported as
    // unwritten.
    if (tiles.empty()) return {text + "  (no tile)\n"};
    auto generator = vistrel::ThumbnailGenerator::create({});
    const auto folder = out / "thumbnails";
    std::error_code error;
    // The error is not checked here; if the folder cannot be made, every write below fails and is
    // reported as not written.
    std::filesystem::create_directories(folder, error);
    std::optional<std::string> unwritten;  // the first thumbnail that could not be written
    for (cg::CGWindowID id : tiles.front().windows) {
        const auto image = onMain(runtime, generator->thumbnail(windowRecordOf(world, id)));
        if (!image) {
            text += "  window " + std::to_string(id) + ": no image\n";
            continue;
        }
        const auto path = folder / (std::to_string(id) + ".png");
        const bool written = sim::writePNG(image, path);
        // Only the first failure is kept, and it is what the scene returns as its failure.
        if (!written && !unwritten) unwritten = "cannot write " + path.string();
        text += "  window " + std::to_string(id) + ": " +
                sizeText(double(image->width()), double(image->height())) + " pixels" +
                (written ? " -> " + path.string() : std::string(" (not written)")) + "\n";
    }

    // Off stage: measured full size, captured tile-sized.
    const cg::CGWindowID id = tiles.front().windows.front();
    // The tile's owner and the frontmost application are read before activating, so the previous
    // front can be restored afterwards.
    const pid_t owner = tiles.front().application;
    const auto front = world.frontmost();
    const cg::CGSize requested{480, 300};
    // Activating the owner puts the tile on stage, where the preview is captured full size and
    // stored in the frame cache.
    world.activate(owner);  // on stage: a full-size capture, stored
    text += "On stage, full-size preview of window " + std::to_string(id) + ": " +
            describe(
                onMain(runtime, generator->fullSizePreview(windowRecordOf(world, id), requested))) +
            "\n";
    // If there was no frontmost application, the owner stays active and the second preview is not
    // taken off stage.
    if (front) world.activate(*front);  // back into the strip
    // The same window and requested size as on stage; only the window's stage position has changed
    // since.
    const auto offStage =
        onMain(runtime, generator->fullSizePreview(windowRecordOf(world, id), requested));
    text += "Off stage again: " + describe(offStage) +
            (offStage.kind == FullSizePreviewResult::Kind::cachedFrame
                 ? " (the capture was too small for the window, so the cached frame answers)"
                 : "") +
            "\n";

    // Read after both previews, so it reflects what the on-stage capture stored.
    const auto snapshot = generator->frameCache().snapshot();
    text += "Frame cache: " + counted(snapshot.entries.size(), "entry", "entries") + ", cost " +
            std::to_string(snapshot.totalCost) + " of " +
            std::to_string(vistrel::FullSizeFrameCache::costLimit) + " bytes\n";
    for (const auto& [key, entry] : snapshot.entries) {
        text += "  pid " + std::to_string(key.pid) + " window " + std::to_string(key.windowID) +
                ": " + sizeText(double(entry.image->width()), double(entry.image->height())) +
                " pixels, logical " + sizeText(entry.logicalSize.width, entry.logicalSize.height) +
                ", cost " + std::to_string(entry.cost) + " bytes\n";
    }
    return {text, unwritten};
}

}  // namespace demo
