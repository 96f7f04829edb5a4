/*
 * Runs the lock-screen scene: a card is pinned through the shared overlay manager as
 * lock-screen-only, then the simulated session locks, starts and stops a screensaver, and unlocks.
 * After each step the `note` helper drains the runtime, adds the overlay's state to the report
 * and, for named steps, writes a desktop picture. The first picture that fails to write is
 * returned beside the report.
 */
#include "demo/LockScreenDemo.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "vexilo/tracking/OverlayManager.h"

namespace demo {

namespace ui = platform::ui;

namespace {

// The pinned piece of interface: a small card with a line of text.
ui::View overlayCard() {
    // The card is a 220 by 64 frame holding two lines stacked 4 points apart, padded by 14, on
    // white with 12-point rounded corners.
    return ui::vStack(4, ui::HorizontalAlignment::leading,
                      {ui::verbatim("Now playing").font(ui::Font::system(11)),
                       ui::verbatim("Lock-screen overlay")
                           .font(ui::Font::system(15, ui::FontWeight::bold))})
        .padding(14)
        .background(ui::color(ui::Paint::white()).clipShape(ui::Shape::roundedRectangle(12)))
        .frame(220, 64);
}

// Without an overlay window this answers "overlay hidden"; otherwise the frame is printed with
// "%.0f", so an origin x of 610.4 prints as 610.
std::string describe(const vexilo::OverlayManager& manager) {
    const auto window = manager.overlayWindow();
    if (!window) return "overlay hidden";
    const auto f = window->frame();
    char text[160];
    std::snprintf(text, sizeof text, "overlay shown at (%.0f, %.0f, %.0f x %.0f), %s", f.origin.x,
                  f.origin.y, f.size.width, f.size.height,
                  window->isMovable() ? "movable" : "not movable");
    return text;
}

}  // namespace

SceneOutput runLockScreenScene(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                               const std::filesystem::path& out) {
    const auto folder = out / "snapshots";
    std::error_code error;
    // The error_code overload reports a failure in `error` rather than throwing, and `error` is
    // not read afterwards.
    std::filesystem::create_directories(folder, error);
    std::string report = "Lock screen:\n";
    const auto& manager = vexilo::OverlayManager::shared();
    std::optional<std::string> unwritten;  // the first picture that could not be written
    auto note = [&](const std::string& step, const char* picture) {
        // Runs every queued task first, so the manager has reacted to the last session change
        // before its state is read.
        runtime.runUntilIdle();
        report += "  " + step + ": " + describe(*manager);
        if (picture) {
            // Only the first failure is kept; later pictures are still attempted and still named
            // in the report.
            if (!sim::writePNG(sim::drawDesktop(world), folder / picture) && !unwritten)
                unwritten = "cannot write " + (folder / picture).string();
            report += std::string(" (") + picture + ")";
        }
        report += "\n";
    };

    // Enabled while the session is unlocked, so the first note records the lockScreenOnly
    // overlay's state before any lock.
    manager->enable(overlayCard(),
                    vexilo::OverlayAnchor::aligned(ui::HorizontalAlignment::center,
                                                   ui::VerticalAlignment::bottom, 120),
                    vexilo::OverlayVisibility::lockScreenOnly);
    note("pinned \"lock screen only\" while unlocked", nullptr);
    world.session().lock();
    note("session locked", "lock-1-locked.png");
    world.session().startScreensaver();
    // No note between start and stop: only the state after the stop, with the session still
    // locked, is recorded.
    world.session().stopScreensaver();
    note("screensaver stopped, session still locked", "lock-2-screensaver-stopped.png");
    world.session().unlock();
    note("session unlocked", "lock-3-unlocked.png");
    // The manager is shared, so the overlay is disabled before the scene returns.
    manager->disable();
    return {report, unwritten};
}

}  // namespace demo
