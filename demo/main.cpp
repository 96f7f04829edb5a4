// The demo: the system against a simulated desktop. It reads a scenario and runs the demo's
// scenes (Scene.h), each on a fresh World of the scenario installed behind the platform
// stand-ins, on the deterministic scheduler (or, with --realtime, the scenes that can on real
// threads and the real clock); it prints each scene's name as it starts, what it reports and
// its one-line result as it ends, and writes the report, and the pictures the scenes made, to
// the output folder. A scene that fails does not stop the others: the demo names each failed
// scene at its end. Exit status: 0 when every scene ran or was skipped for a stated reason, 1
// when a scene found the system wrong or could not write its output (or the report could not be
// written), 2 for a wrong command line or scenario.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "demo/Scene.h"
#include "demo/TemporaryConfiguration.h"
#include "sim/ScenarioLoader.h"

namespace {

constexpr int kSystemWrong = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    "usage: vistrel_demo [--scenario FILE] [--out DIR] [--realtime] [--scene NAME]... [--list] "
    "[--help]";

struct Options {
    std::filesystem::path scenario = "demo/scenarios/desktop.json";
    std::filesystem::path out = "out";
    bool realtime = false;
    bool help = false;
    bool list = false;
    std::vector<std::string> scenes;  // empty: every scene
};

// The options, or the message naming what is wrong with the command line.
std::variant<Options, std::string> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--scenario" || arg == "--out" || arg == "--scene") {
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            const std::string value = argv[++i];
            if (value.empty()) return std::string(arg) + " needs a value";
            if (arg == "--scenario") {
                options.scenario = value;
            } else if (arg == "--out") {
                options.out = value;
            } else {
                options.scenes.push_back(value);
            }
        } else {
            return "unknown argument \"" + std::string(arg) + "\"";
        }
    }
    return options;
}

void printHelp(const std::vector<demo::Scene>& scenes) {
    std::cout
        << kUsage << "\n\n"
        << "Runs Vistrel 2 and its window library on a simulated desktop and writes what the\n"
        << "scenes report and draw to the output folder.\n\n"
        << "  --scenario FILE  the desktop to run on (default demo/scenarios/desktop.json)\n"
        << "  --out DIR        where the report and the pictures go (default out)\n"
        << "  --realtime       the scenes that can on real threads and the real clock\n"
        << "  --scene NAME     only this scene (repeatable; a name of --list, any case)\n"
        << "  --list           the scenes, in the order they run\n"
        << "  --help           this text\n\n"
        << "Scenes:\n";
    for (const auto& scene : scenes) std::cout << "  " << scene.name << "\n";
}

// "1 scene failed: App start", "2 scenes failed: App start, Snapshots".
std::string failedLine(const std::vector<std::string>& failed) {
    std::string line = std::to_string(failed.size()) +
                       (failed.size() == 1 ? " scene failed: " : " scenes failed: ");
    for (std::size_t i = 0; i < failed.size(); ++i) line += (i == 0 ? "" : ", ") + failed[i];
    return line;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parseArguments(argc, argv);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "vistrel_demo: " << *error << "\n" << kUsage << "\n";
        return kUsageError;
    }
    const Options& options = std::get<Options>(parsed);
    auto scenes = demo::demoScenes();
    if (options.help) {
        printHelp(scenes);
        return 0;
    }
    if (options.list) {
        for (const auto& scene : scenes) std::cout << scene.name << "\n";
        return 0;
    }
    // Only the scenes asked for, in the demo's order; a name that is no scene is an error.
    if (!options.scenes.empty()) {
        for (const auto& name : options.scenes) {
            const bool known = std::ranges::any_of(
                scenes, [&](const demo::Scene& scene) { return demo::namesScene(scene, name); });
            if (!known) {
                std::cerr << "vistrel_demo: no scene named \"" << name
                          << "\" (--list names them)\n";
                return kUsageError;
            }
        }
        std::erase_if(scenes, [&](const demo::Scene& scene) {
            return std::ranges::none_of(options.scenes, [&](const std::string& name) {
                return demo::namesScene(scene, name);
            });
        });
    }

    // The whole scenario, its script with it, is read and checked before any scene runs.
    const auto scenario = sim::readScenarioFile(options.scenario);
    if (!scenario) {
        std::cerr << "vistrel_demo: " << scenario.error().message << "\n";
        return kUsageError;
    }
    // So are the scenarios of the scenes that tell a story of their own.
    if (const auto error = demo::readOwnScenarios(scenes)) {
        std::cerr << "vistrel_demo: " << *error << "\n";
        return kUsageError;
    }
    // The person's own settings are never read or written: without a configuration directory
    // of the demo's own, nothing runs.
    auto configuration = demo::TemporaryConfiguration::create();
    if (!configuration) {
        std::cerr << "vistrel_demo: " << configuration.error() << "\n";
        return kUsageError;
    }

    std::cout << "Vistrel 2 demo: scenario " << options.scenario.string() << " on "
              << (options.realtime ? "real threads" : "the deterministic scheduler") << "\n";
    demo::SceneProgress progress;
    progress.started = [](const demo::Scene& scene, std::size_t index, std::size_t count) {
        std::cout << "\n[" << index + 1 << "/" << count << "] " << scene.name << "\n" << std::flush;
    };
    progress.ended = [](const demo::Scene& scene, const demo::SceneOutput& output,
                        const std::string& result) {
        std::cout << output.text << "-> " << scene.name << ": " << result << "\n" << std::flush;
    };
    const auto report = demo::runScenes(scenes, *scenario, options.out, options.realtime,
                                        **configuration, progress);
    const auto timeline = options.out / "timeline.txt";
    const bool written = writeFile(timeline, report.text);
    std::cout << "\n"
              << report.ran << (report.ran == 1 ? " scene" : " scenes") << " ran, "
              << report.skipped << " skipped";
    if (!report.failed.empty()) std::cout << ", " << report.failed.size() << " failed";
    if (written) std::cout << "; report written to " << timeline.string();
    std::cout << "\n" << std::flush;
    if (!written) std::cerr << "vistrel_demo: cannot write " << timeline.string() << "\n";
    if (!report.failed.empty()) std::cerr << "vistrel_demo: " << failedLine(report.failed) << "\n";
    return written && report.failed.empty() ? 0 : kSystemWrong;
}
