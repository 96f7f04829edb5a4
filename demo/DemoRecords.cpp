#include "demo/DemoRecords.h"

#include <cstdio>
#include <cstdlib>

#include "app/stage/ThumbnailGenerator.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

vistrel::WindowInfo windowRecordOf(sim::World& world, platform::cg::CGWindowID id, bool active,
                                   bool anotherSpace) {
    const sim::WindowState w = *world.window(id);
    vexilo::CapturedWindow captured({.id = id,
                                     .title = w.title,
                                     .ownerPID = w.pid,
                                     .bounds = w.frame,
                                     .isMinimized = w.minimized,
                                     .isVisible = true,
                                     .axElement = world.windowElement(id)});
    return vistrel::WindowInfo({.id = id,
                                .title = w.title.value_or(""),
                                .frame = w.frame,
                                .isMinimized = w.minimized,
                                .isOnAnotherSpace = anotherSpace,
                                .isActive = active,
                                .pid = w.pid,
                                .capturedWindow = captured});
}

std::optional<sim::StageTile> tileOf(sim::World& world, pid_t pid) {
    for (const auto& tile : world.stageManager().tiles()) {
        if (tile.application == pid) return tile;
    }
    return std::nullopt;
}

void startTrackingAndPrewarm(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                             pid_t application) {
    using namespace std::chrono_literals;
    const auto front = world.frontmost();
    runtime.runUntilIdle();
    vexilo::Vexilo::shared()->start();
    runtime.advance(2s);
    (void)vistrel::ThumbnailGenerator::shared();
    world.activate(application);
    runtime.advance(2s);
    if (front) world.activate(*front);
    runtime.advance(2s);
}

void stopTrackingAndQuit(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                         pid_t application, bool stageManagerWasOn) {
    vexilo::Vexilo::shared()->stop();
    world.quit(application);
    world.stageManager().setEnabled(stageManagerWasOn);
    runtime.runUntilIdle();
}

std::filesystem::path sceneDefaultsFile(const std::string& name) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return std::filesystem::path(home ? home : "/tmp") / "vistrel2" / name;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string stampedLine(std::chrono::nanoseconds sinceStart, const std::string& what) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "  %6.2f s  ",
                  std::chrono::duration<double>(sinceStart).count());
    return stamp + what + "\n";
}

void stepObserving(platform::runtime::DeterministicRuntime& runtime,
                   platform::runtime::Duration span, platform::runtime::Duration step,
                   const std::function<void()>& observe, const std::function<bool()>& until) {
    if (span <= platform::runtime::Duration::zero()) {
        runtime.runUntilIdle();
        observe();
        return;
    }
    const auto end = runtime.now() + span;
    while (runtime.now() < end && !(until && until())) {
        runtime.advance(std::min<platform::runtime::Duration>(step, end - runtime.now()));
        observe();
    }
}

}  // namespace demo
