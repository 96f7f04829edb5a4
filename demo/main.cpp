// The demo: the system against a simulated desktop. It loads a scenario, installs the simulated
// machine behind the platform stand-ins, runs the library against it on the deterministic
// scheduler (or, with --realtime, on real threads and the real clock), prints what the library
// sees and writes the same report, and the window images it captured, to the output folder;
// on the deterministic scheduler also the pictures of the desktop and the card decorations.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/DiscoveryReport.h"
#include "demo/FacadeScript.h"
#include "demo/HoverDemo.h"
#include "demo/LibraryReport.h"
#include "demo/LiveScript.h"
#include "demo/LockScreenDemo.h"
#include "demo/PanelDemo.h"
#include "demo/Snapshots.h"
#include "demo/ThumbnailDemo.h"
#include "demo/TrackerReport.h"
#include "demo/WindowServicesDemo.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/ScenarioLoader.h"
#include "sim/WindowDrawing.h"

namespace {

struct Options {
    std::filesystem::path scenario = "demo/scenarios/desktop.json";
    std::filesystem::path out = "out";
    bool realtime = false;
};

constexpr int kUsageError = 2;
constexpr auto kRealtimeBound = std::chrono::minutes(4);

std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--realtime") {
            options.realtime = true;
        } else if ((arg == "--scenario" || arg == "--out") && i + 1 < argc) {
            (arg == "--scenario" ? options.scenario : options.out) = argv[++i];
        } else {
            std::cerr << "usage: vistrel_demo [--scenario FILE] [--out DIR] [--realtime]\n";
            return std::nullopt;
        }
    }
    return options;
}

// What the library sees of the desktop, then discovery and the window operations.
platform::runtime::Task<demo::LibraryReport> wholeDemo() {
    auto report = co_await demo::libraryReport();
    auto discovery = co_await demo::discoveryReport();
    report.text += "\n" + discovery;
    co_return report;
}

// The tracker follows a script of desktop changes (a machine sleep of `machineSleep` and a
// destroy burst among them), then an application follows more of them through Vexilo::shared().
platform::runtime::Task<std::string> followTheDesktop(sim::World* world,
                                                      platform::runtime::Duration machineSleep) {
    auto tracker = demo::trackerReport(*world, machineSleep);
    auto text = co_await std::move(tracker);
    auto facade = demo::facadeDemo(*world);
    auto live = co_await std::move(facade);
    co_return text + "\n" + live;
}

// The pictures of the desktop as the scenario sets it up and of the card decorations, made on
// the main thread (views and windows belong to it); then the library's report.
std::optional<demo::LibraryReport> runDeterministic(sim::World& world,
                                                    const std::filesystem::path& out) {
    platform::runtime::DeterministicRuntime runtime;
    const auto snapshots = demo::writeSnapshots(
        world, {}, out, [&](platform::runtime::Duration d) { runtime.advance(d); });
    if (!snapshots.ok) return std::nullopt;
    auto report = runtime.runBlocking([] { return wholeDemo(); });
    report.text += "\n" + snapshots.text;
    return report;
}

std::optional<demo::LibraryReport> runRealtime(sim::World* world) {
    platform::runtime::ThreadedRuntime runtime;
    auto report = platform::runtime::spawnFn([] { return wholeDemo(); });
    auto done = report.waitFor(kRealtimeBound);
    if (!done) return done;
    // The simulated sleep takes real time here.
    auto following = platform::runtime::spawnFn(
        [world] { return followTheDesktop(world, std::chrono::seconds(2)); });
    auto followed = following.waitFor(kRealtimeBound);
    if (!followed) return std::nullopt;
    done->text += "\n" + *followed;
    return done;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file);
}

// Each capture as <folder>/<window id>.png; the number written, or -1 when one fails.
int writeImages(
    const std::filesystem::path& folder,
    const std::vector<std::pair<platform::cg::CGWindowID, platform::cf::ImageRef>>& captures) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int written = 0;
    for (const auto& [id, image] : captures) {
        if (!sim::writePNG(image, folder / (std::to_string(id) + ".png"))) return -1;
        ++written;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseArguments(argc, argv);
    if (!options) return kUsageError;

    auto world = sim::loadScenarioFile(options->scenario);
    if (!world) {
        std::cerr << "vistrel_demo: " << options->scenario.string() << ": " << world.error().message
                  << "\n";
        return kUsageError;
    }
    auto installed = (*world)->install();

    std::cout << "Vistrel 2 demo: scenario " << options->scenario.string() << " on "
              << (options->realtime ? "real threads" : "the deterministic scheduler") << "\n\n";
    std::optional<demo::LibraryReport> report =
        options->realtime ? runRealtime(world->get()) : runDeterministic(**world, options->out);
    if (!report) {
        std::cerr << (options->realtime
                          ? "vistrel_demo: the library did not finish within four minutes\n"
                          : "vistrel_demo: cannot write the snapshots\n");
        return 1;
    }
    const auto images = options->out / "windows";
    const int written = writeImages(images, report->captures);
    if (written < 0) {
        std::cerr << "vistrel_demo: cannot write the window images to " << images.string() << "\n";
        return 1;
    }
    report->text +=
        "Window images: " + std::to_string(written) + " written to " + images.string() + "/\n";
    // The hover pipeline runs on virtual time only: its script rests the pointer for set times.
    report->text += "\n" + (options->realtime ? std::string("Hover pipeline: shown on the "
                                                            "deterministic scheduler only\n")
                                              : demo::hoverDemo(**world));
    // Then the tracker and the facade follow scripts of desktop changes (on real threads they ran
    // in runRealtime).
    if (!options->realtime) {
        platform::runtime::DeterministicRuntime runtime;
        report->text += "\n" + runtime.runBlocking([&world] {
            return followTheDesktop(world->get(), std::chrono::minutes(40));
        });
    }
    // As it quits and hides applications: the watchers follow a script of desktop changes.
    report->text += "\n" + (options->realtime ? std::string("Live desktop: shown on the "
                                                            "deterministic scheduler only\n")
                                              : demo::runLiveDesktop(**world));
    if (!options->realtime) report->text += "\n" + demo::windowServicesDemo(**world);
    if (!options->realtime) report->text += "\n" + demo::thumbnailDemo(**world, options->out);
    // Last, the lock screen: the session locks, and an overlay is pinned over it.
    if (!options->realtime) {
        platform::runtime::DeterministicRuntime runtime;
        report->text += "\n" + demo::runLockScreenScene(**world, runtime, options->out);
    }
    if (!options->realtime) report->text += "\n" + demo::panelDemo(**world, options->out);
    std::cout << report->text;
    const auto timeline = options->out / "timeline.txt";
    if (!writeFile(timeline, report->text)) {
        std::cerr << "vistrel_demo: cannot write " << timeline.string() << "\n";
        return 1;
    }
    std::cout << "\nReport written to " << timeline.string() << "\n";
    return 0;
}
