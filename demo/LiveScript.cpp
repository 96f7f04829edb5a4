/*
 * Plays a fixed script of desktop changes on its own deterministic runtime against the scenario's
 * Notes, Mail, Terminal and Slides, plus a Maps that it launches. LiveTimeline records each step
 * and each event the watchers report. Each step notes its name first, then makes its change, then
 * lets virtual time pass so the watchers' deliveries land before the next step.
 */
#include "demo/LiveScript.h"

#include <chrono>
#include <functional>
#include <optional>

#include "demo/LiveTimeline.h"
#include "demo/Processes.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/DeterministicRuntime.h"

namespace demo {

namespace {

using namespace std::chrono_literals;
using platform::cg::CGPoint;
using platform::cg::CGWindowID;

// A pid with no process gives an empty list, so a step that uses it does nothing.
std::vector<CGWindowID> windowsOf(const sim::World& world, pid_t pid) {
    auto p = world.process(pid);
    return p ? p->windows : std::vector<CGWindowID>{};
}

}  // namespace

std::string runLiveDesktop(sim::World& world) {
    platform::runtime::DeterministicRuntime runtime;
    const auto notes = pidNamed(world, "Notes");
    const auto mail = pidNamed(world, "Mail");
    const auto terminal = pidNamed(world, "Terminal");
    const auto slides = pidNamed(world, "Slides");
    // All four applications must exist; otherwise nothing runs, and the skip line is the whole
    // answer.
    if (!notes || !mail || !terminal || !slides) {
        return "Live desktop: skipped, the scenario lacks Notes, Mail, Terminal or Slides\n";
    }
    std::string out = "Live desktop (virtual time; the watchers follow the script):\n";
    LiveTimeline timeline;
    // Runs whatever is already due before the first step is noted.
    runtime.runUntilIdle();
    auto step = [&](const std::string& what, const std::function<void()>& change,
                    platform::runtime::Duration rest) {
        timeline.note(what);
        change();
        runtime.advance(rest);
    };

    // Stays 0 until the first step launches Maps; the third step opens a window in it.
    pid_t maps = 0;
    step(
        "launch Maps; its did-launch is lost",
        [&] {
            // Set before the launch, so it applies to the did-launch of Maps, as the step's name
            // says.
            world.announcements().dropNotifications(
                platform::appkit::NSWorkspaceDidLaunchApplicationNotification);
            maps = world.launchApp({.name = "Maps", .bundleID = "com.example.maps"});
        },
        1500ms);
    step(
        "minimise three Notes windows at once",
        [&] {
            // The first three that are not minimised already (an earlier part of the demo may
            // have minimised one).
            int minimised = 0;
            for (const CGWindowID id : windowsOf(world, *notes)) {
                const auto window = world.window(id);
                // Skips windows that are gone or already minimised, and any after the third; every
                // id is walked, but at most three are minimised.
                if (minimised == 3 || !window || window->minimized) continue;
                world.minimize(id);
                ++minimised;
            }
        },
        1s);
    step(
        "open a window in Maps", [&] { world.openWindow(maps, {.title = "Route"}); }, 1s);
    // Read before the drag step, so the drag moves the Mail window that is first at this point.
    const auto mailWindows = windowsOf(world, *mail);
    step(
        "drag a Mail window across the screen: 40 steps, 16 ms apart",
        [&] {
            if (mailWindows.empty()) return;
            for (int i = 0; i < 40; ++i) {
                // Step 0 puts the window at (100, 100) and step 39 at (880, 295). 40 times 16 ms
                // means 640 ms pass inside the change, before the step's own 1 s rest.
                world.moveWindow(mailWindows.front(), CGPoint{100.0 + 20 * i, 100.0 + 5 * i});
                runtime.advance(16ms);
            }
        },
        1s);
    step(
        "retitle a Terminal window",
        [&] {
            const auto ids = windowsOf(world, *terminal);
            if (!ids.empty()) world.setTitle(ids.front(), std::string("build.log (finished)"));
        },
        1s);
    step(
        "hide Slides", [&] { world.hide(*slides); }, 1s);
    step(
        "quit Mail", [&] { world.quit(*mail); }, 1s);

    out += timeline.render();
    return out;
}

}  // namespace demo
