// The demo's scenes: what each one runs, on which kind of time.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo/CardActionsDemo.h"
#include "demo/AppStartDemo.h"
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
#include "sim/script/ScriptRunner.h"

namespace demo {

namespace {

namespace rt = platform::runtime;
using namespace std::chrono_literals;

// On real threads a scene's library work must end within this bound.
constexpr auto kRealtimeBound = std::chrono::minutes(4);
const std::string kTooLong = "the library did not finish within four minutes";

// The task's answer, on the scene's kind of time: the deterministic scheduler runs it to its
// end; on real threads it runs on the threaded runtime, within the bound.
template <class T, class F>
std::optional<T> runTask(bool realtime, F body) {
    if (!realtime) {
        rt::DeterministicRuntime runtime;
        return runtime.runBlocking(std::move(body));
    }
    rt::ThreadedRuntime runtime;
    auto handle = rt::spawnFn(std::move(body));
    auto done = handle.waitFor(kRealtimeBound);
    if (!done) return std::nullopt;
    return std::move(*done);
}

// What the library sees of the desktop, then discovery and the window operations.
rt::Task<LibraryReport> wholeDemo(ImageSink keep) {
    auto report = co_await libraryReport(std::move(keep));
    auto discovery = co_await discoveryReport();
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
    auto report = runTask<LibraryReport>(scene.realtime, [keep] { return wholeDemo(keep); });
    if (!report) return {"", kTooLong};
    if (report->imageRefused) return {"", "cannot write the window images to " + images.string()};
    return {report->text + "Window images: " + std::to_string(report->imagesKept) + " written to " +
            images.string() + "/\n"};
}

// The pictures of the desktop and of the card decorations, made on the main thread (views and
// windows belong to it).
SceneOutput snapshots(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    auto result =
        writeSnapshots(scene.world, {}, scene.out, [&](rt::Duration d) { runtime.advance(d); });
    if (!result.ok) return {"", "cannot write the snapshots"};
    return {result.text};
}

// The tracker follows a script of desktop changes with a machine sleep among them (on real
// threads the simulated sleep takes real time, so it is short there).
SceneOutput tracker(SceneContext& scene) {
    const rt::Duration sleep = scene.realtime ? rt::Duration(2s) : rt::Duration(40min);
    sim::World* world = &scene.world;
    auto text = runTask<std::string>(scene.realtime,
                                     [world, sleep] { return trackerReport(*world, sleep); });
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
    return {windowServicesDemo(scene.world)};
}

SceneOutput thumbnails(SceneContext& scene) {
    scene.world.stageManager().setEnabled(true);
    return {thumbnailDemo(scene.world, scene.out)};
}

SceneOutput lockScreen(SceneContext& scene) {
    rt::DeterministicRuntime runtime;
    return {runLockScreenScene(scene.world, runtime, scene.out)};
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

}  // namespace

std::vector<Scene> demoScenes(const sim::Scenario& scenario) {
    std::vector<Scene> scenes = {
        {"App start", SceneTime::virtualOnly, appStartScene},
        {"First launch", SceneTime::virtualOnly, firstLaunchScene, "first-launch.json"},
        {"Library", SceneTime::virtualOrReal, library},
        {"Snapshots", SceneTime::virtualOnly, snapshots},
        {"Hover pipeline", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{hoverDemo(scene.world)}; }},
        {"Tracker", SceneTime::virtualOrReal, tracker},
        {"Facade", SceneTime::virtualOrReal, facade},
        {"Live desktop", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{runLiveDesktop(scene.world)}; }},
        {"Window services", SceneTime::virtualOnly, windowServices},
        {"Thumbnails", SceneTime::virtualOnly, thumbnails},
        {"Lock screen", SceneTime::virtualOnly, lockScreen},
        {"Preview panel", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{panelDemo(scene.world, scene.out)}; }},
        {"Hover panel", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{hoverPanelDemo(scene.world, scene.out)}; }},
        {"Large preview", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{largePreviewDemo(scene.world, scene.out)}; }},
        {"Card actions", SceneTime::virtualOnly,
         [](SceneContext& scene) { return SceneOutput{cardActionsDemo(scene.world, scene.out)}; }},
        {"Shell platform", SceneTime::virtualOnly, shellScene},
        {"Status menu", SceneTime::virtualOnly, statusMenuScene},
        {"Settings window", SceneTime::virtualOnly, settingsScene},
    };
    if (!scenario.script().steps.empty())
        scenes.push_back({"Script", SceneTime::virtualOnly, script});
    return scenes;
}

}  // namespace demo
