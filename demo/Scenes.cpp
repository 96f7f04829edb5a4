// The demo's scenes: what each one runs, on which kind of time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/AppStartDemo.h"
#include "demo/CardActionsDemo.h"
#include "demo/DiscoveryReport.h"
#include "demo/FacadeScript.h"
#include "demo/HoverDemo.h"
#include "demo/HoverPanelDemo.h"
#include "demo/LargePreviewDemo.h"
#include "demo/LibraryReport.h"
#include "demo/LiveScript.h"
#include "demo/LockScreenDemo.h"
#include "demo/PanelDemo.h"
#include "demo/Scene.h"
#include "demo/SettingsDemo.h"
#include "demo/ShellDemo.h"
#include "demo/Snapshots.h"
#include "demo/StatusMenuDemo.h"
#include "demo/ThumbnailDemo.h"
#include "demo/TrackerReport.h"
#include "demo/WindowServicesDemo.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/displays/Displays.h"
#include "sim/permissions/Permissions.h"
#include "sim/script/ScriptRunner.h"

namespace demo {

namespace {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

// On real threads a scene's library work must end within this bound.
constexpr auto kRealtimeBound = std::chrono::minutes(4);
const std::string kTooLong = "the library did not finish within four minutes";
// On the deterministic scheduler, within this much virtual time: far beyond what the scenes'
// scripts take (the tracker's machine sleeps for 40 minutes), since every call to an application
// that answers slowly costs its time and a desktop of such applications stretches the script to
// hours; work that is still not done after a day of virtual time waits for what never happens.
constexpr auto kVirtualBound = std::chrono::hours(24);

// The task's answer, on the scene's kind of time: the deterministic scheduler runs it to its
// end; on real threads it runs on the threaded runtime, within the bound.
template <class T, class F>
std::optional<T> runTask(bool realtime, F body) {
    if (!realtime) {
        rt::DeterministicRuntime runtime;
        return runtime.runBlocking(std::move(body), kVirtualBound);
    }
    rt::ThreadedRuntime runtime;
    auto handle = rt::spawnFn(std::move(body));
    auto done = handle.waitFor(kRealtimeBound);
    if (!done) return std::nullopt;
    return std::move(*done);
}

// What the library sees of the desktop, then discovery and the window operations.
rt::Task<LibraryReport> wholeDemo(ImageSink keep, bool realtime) {
    auto report = co_await libraryReport(std::move(keep));
    auto discovery = co_await discoveryReport(realtime);
    report.text += "\n" + discovery;
    co_return report;
}

// Writes each window image as <out>/windows/<window id>.png as soon as it is captured.
SceneOutput library(SceneContext& scene) {
    const auto images = scene.out / "windows";
    std::error_code error;
    std::filesystem::create_directories(images, error);
    ImageSink keep = [images](platform::cg::CGWindowID id, const platform::cf::ImageRef& image) {
        return sim::writePNG(image, images / (std::to_string(id) + ".png"));
    };
    auto report = runTask<LibraryReport>(
        scene.realtime, [keep, realtime = scene.realtime] { return wholeDemo(keep, realtime); });
    if (!report) return {"", kTooLong};
    if (report->imageRefused) return {"", "cannot write the window images to " + images.string()};
    return {report->text + "Window images: " + std::to_string(report->imagesKept) + " written to " +
            images.string() + "/\n"};
}

// The pictures of the desktop and of the card decorations, made on the main thread (views and
// windows belong to it).
SceneOutput snapshots(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    auto result = writeSnapshots(scene.world, scene.out, runtime);
    return {result.text, result.error};
}

// The tracker follows a script of desktop changes with a machine sleep among them (on real
// threads the simulated sleep takes real time, so it is short there).
SceneOutput tracker(SceneContext& scene) {
    const rt::Duration sleep = scene.realtime ? rt::Duration(2s) : rt::Duration(40min);
    sim::World* world = &scene.world;
    auto text = runTask<std::string>(scene.realtime, [world, sleep, realtime = scene.realtime] {
        return trackerReport(*world, sleep, realtime);
    });
    if (!text) return {"", kTooLong};
    return {*text};
}

// An application follows more desktop changes through Vexilo::shared().
SceneOutput facade(SceneContext& scene) {
    sim::World* world = &scene.world;
    auto text = runTask<std::string>(scene.realtime, [world] { return facadeDemo(*world); });
    if (!text) return {"", kTooLong};
    return {*text};
}

// The application's window services and thumbnails work on the Stage Manager strip.
SceneOutput windowServices(SceneContext& scene) {
    scene.world.stageManager().setEnabled(true);
    return windowServicesDemo(scene.world);
}

SceneOutput thumbnails(SceneContext& scene) {
    scene.world.stageManager().setEnabled(true);
    return thumbnailDemo(scene.world, scene.out);
}

SceneOutput lockScreen(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    return runLockScreenScene(scene.world, runtime, scene.out);
}

// The scenario's script, played step by step on the virtual clock; its pictures go to
// <out>/script/.
SceneOutput script(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    const sim::script::ScriptHost host{[&](rt::Duration d) {
                                           if (d > rt::Duration::zero()) {
                                               runtime.advance(d);
                                           } else {
                                               runtime.runUntilIdle();
                                           }
                                       },
                                       scene.out / "script"};
    const auto run = sim::script::playScript(scene.world, scene.scenario.script(), host);
    std::string text = "Script (virtual time, " +
                       std::to_string(scene.scenario.script().steps.size()) + " steps):\n";
    for (const auto& line : run.lines) text += "  " + line + "\n";
    if (run.error) return {text, "script " + *run.error};
    return {text};
}

std::optional<std::string> hasScript(const SceneContext& scene) {
    if (scene.scenario.script().steps.empty()) return "the scenario has no script";
    return std::nullopt;
}

// The Accessibility grant, for a scene that shows the system acting on windows (without it the
// application stays in its onboarding; the first launch shows that).
std::optional<std::string> hasAccessibilityGrant(const SceneContext& scene) {
    if (!scene.world.permissions().accessibilityEnabled())
        return "the scenario gives no Accessibility grant";
    return std::nullopt;
}

using Needs = std::function<std::optional<std::string>(const SceneContext&)>;

// The first thing one of `needs` finds missing.
Needs every(std::vector<Needs> needs) {
    return [needs](const SceneContext& scene) -> std::optional<std::string> {
        for (const auto& need : needs) {
            if (auto missing = need(scene)) return missing;
        }
        return std::nullopt;
    };
}

// Room on the main display for the strip, a panel of five cards beside a tile and our windows.
constexpr double kRoomWidth = 1024;
constexpr double kRoomHeight = 700;

// Every application named (by name or bundle identifier) running on the desktop.
std::function<std::optional<std::string>(const SceneContext&)> hasApplications(
    std::vector<std::string> names) {
    return [names](const SceneContext& scene) -> std::optional<std::string> {
        std::string missing;
        for (const auto& name : names) {
            const auto processes = scene.world.processes();
            const bool found = std::ranges::any_of(processes, [&](const auto& process) {
                return process.name == name || process.bundleID == name;
            });
            if (!found) missing += (missing.empty() ? "" : ", ") + name;
        }
        if (missing.empty()) return std::nullopt;
        return "the desktop has no " + missing + " (the scene's script acts on them)";
    };
}

// A main display of at least `width` x `height` points, for a scene whose windows and panel
// must find room on it.
std::function<std::optional<std::string>(const SceneContext&)> hasRoom(double width,
                                                                       double height) {
    return [width, height](const SceneContext& scene) -> std::optional<std::string> {
        const auto displays = scene.world.displays().all();
        const cg::CGSize size = displays.empty() ? cg::CGSize{} : displays.front().frame.size;
        if (size.width >= width && size.height >= height) return std::nullopt;
        char text[160];
        std::snprintf(text, sizeof text,
                      "the display is too small (%.0f x %.0f points; the scene needs %.0f x %.0f)",
                      size.width, size.height, width, height);
        return std::string(text);
    };
}

}  // namespace

std::vector<Scene> demoScenes() {
    std::vector<Scene> scenes = {
        {"App start", SceneTime::virtualOnly, appStartScene, {}, {}, hasAccessibilityGrant},
        {"First launch", SceneTime::virtualOnly, firstLaunchScene, "first-launch.json"},
        {"Library", SceneTime::virtualOrReal, library},
        {"Snapshots", SceneTime::virtualOnly, snapshots},
        {"Hover pipeline", SceneTime::virtualOnly,
         [](SceneContext& scene) { return hoverDemo(scene.world); }},
        {"Tracker",
         SceneTime::virtualOrReal,
         tracker,
         {},
         {},
         hasApplications({"com.vistrel.demo.notes", "com.vistrel.demo.terminal"})},
        {"Facade", SceneTime::virtualOrReal, facade},
        {"Live desktop",
         SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{runLiveDesktop(scene.world)}; },
         {},
         {},
         hasApplications({"Notes", "Mail", "Terminal", "Slides"})},
        {"Window services", SceneTime::virtualOnly, windowServices},
        {"Thumbnails", SceneTime::virtualOnly, thumbnails},
        {"Lock screen", SceneTime::virtualOnly, lockScreen},
        {"Preview panel",
         SceneTime::virtualOnly,
         [](SceneContext& scene) { return panelDemo(scene.world, scene.out); },
         {},
         {},
         hasRoom(kRoomWidth, kRoomHeight)},
        {"Hover panel",
         SceneTime::virtualOnly,
         [](SceneContext& scene) { return hoverPanelDemo(scene.world, scene.out); },
         {},
         {},
         hasRoom(kRoomWidth, kRoomHeight)},
        {"Large preview",
         SceneTime::virtualOnly,
         [](SceneContext& scene) { return largePreviewDemo(scene.world, scene.out); },
         {},
         {},
         hasRoom(kRoomWidth, kRoomHeight)},
        {"Card actions",
         SceneTime::virtualOnly,
         [](SceneContext& scene) { return cardActionsDemo(scene.world, scene.out); },
         {},
         {},
         every({hasAccessibilityGrant, hasRoom(kRoomWidth, kRoomHeight)})},
        {"Shell platform", SceneTime::virtualOnly, shellScene},
        {"Status menu", SceneTime::virtualOnly, statusMenuScene},
        {"Settings window",
         SceneTime::virtualOnly,
         settingsScene,
         {},
         {},
         hasRoom(kRoomWidth, kRoomHeight)},
        {"Script", SceneTime::virtualOnly, script, {}, {}, hasScript},
    };
    return scenes;
}

}  // namespace demo
