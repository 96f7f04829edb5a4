// The demo: the system against a simulated desktop. It reads a scenario and runs the demo's
// scenes (Scene.h), each on a fresh World of the scenario installed behind the platform
// stand-ins, on the deterministic scheduler (or, with --realtime, the scenes that can on real
// threads and the real clock); it prints what the scenes report and writes the same report,
// and the pictures the scenes made, to the output folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "demo/Scene.h"
#include "demo/TemporaryConfiguration.h"
#include "sim/ScenarioLoader.h"

namespace {

struct Options {
    std::filesystem::path scenario = "demo/scenarios/desktop.json";
    std::filesystem::path out = "out";
    bool realtime = false;
};

constexpr int kUsageError = 2;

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

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseArguments(argc, argv);
    if (!options) return kUsageError;

    // The whole scenario, its script with it, is read and checked before any scene runs.
    const auto scenario = sim::readScenarioFile(options->scenario);
    if (!scenario) {
        std::cerr << "vistrel_demo: " << scenario.error().message << "\n";
        return kUsageError;
    }
    // So are the scenarios of the scenes that tell a story of their own.
    auto scenes = demo::demoScenes(*scenario);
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

    std::cout << "Vistrel 2 demo: scenario " << options->scenario.string() << " on "
              << (options->realtime ? "real threads" : "the deterministic scheduler") << "\n\n";
    const auto report =
        demo::runScenes(scenes, *scenario, options->out, options->realtime, **configuration);
    std::cout << report.text;
    if (report.error) {
        std::cerr << "vistrel_demo: " << *report.error << "\n";
        return 1;
    }
    const auto timeline = options->out / "timeline.txt";
    if (!writeFile(timeline, report.text)) {
        std::cerr << "vistrel_demo: cannot write " << timeline.string() << "\n";
        return 1;
    }
    std::cout << "\nReport written to " << timeline.string() << "\n";
    return 0;
}
