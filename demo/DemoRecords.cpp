#include "demo/DemoRecords.h"

#include <cstdio>
#include <cstdlib>

#include "vexilo/discovery/CapturedWindow.h"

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

std::filesystem::path sceneDefaultsFile(const std::string& name) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return std::filesystem::path(home ? home : "/tmp") / "vistrel2" / name;
}

platform::cg::CGPoint centre(const platform::cg::CGRect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

std::string stampedLine(std::chrono::nanoseconds sinceStart, const std::string& what) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "  %6.2f s  ",
                  std::chrono::duration<double>(sinceStart).count());
    return stamp + what + "\n";
}

}  // namespace demo
