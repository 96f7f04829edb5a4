/*
 * Runs the demo's scenes in order, each in a forked child that builds a world from the scene's own
 * scenario or the shared one, installs it and plays the scene. The child sends its `SceneOutput`
 * back through a pipe as length-prefixed bytes; the parent decodes them and treats a signal or a
 * nonzero exit as a failure. `runScenes` times each scene, counts it as ran, skipped or failed,
 * calls the optional progress callbacks and joins the texts with blank lines.
 */
#include "demo/Scene.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "demo/TemporaryConfiguration.h"

namespace demo {

namespace {

// "Hover pipeline" -> "hover-pipeline": the scene's folder of settings.
std::string folderName(const std::string& name) {
    // Every byte that is not a letter or digit becomes '-', so "A  B" gives "a--b".
    std::string folder;
    for (unsigned char c : name)
        folder += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
    return folder;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // Loops over partial writes and retries on EINTR; a zero-byte write or any other error answers
    // false.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string readAll(int fd) {
    std::string data;
    char buffer[65536];
    for (;;) {
        // Reads until end of file; a read error also ends the loop, answering what was read so
        // far.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return data;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// The scene's answer as bytes: the text's length, the text, then the error or what the desktop
// lacks, if any ("E" or "L" and the words).
std::string encode(const SceneOutput& output) {
    // The length goes out as 8 raw bytes in host order, which is fine here because parent and
    // child run on the same machine.
    const std::uint64_t length = output.text.size();
    std::string bytes(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += output.text;
    // An error takes precedence: a scene with both an error and a lack is sent as "E" only.
    if (output.error) {
        bytes += "E" + *output.error;
    } else if (output.lacks) {
        bytes += "L" + *output.lacks;
    }
    return bytes;
}

std::optional<SceneOutput> decode(const std::string& bytes) {
    std::uint64_t length = 0;
    if (bytes.size() < sizeof length) return std::nullopt;
    std::memcpy(&length, bytes.data(), sizeof length);
    // Compared by subtraction, so a huge decoded length cannot overflow `sizeof length + length`.
    if (bytes.size() - sizeof length < length) return std::nullopt;
    SceneOutput output{bytes.substr(sizeof length, length), std::nullopt};
    // The tail after the text marks an error with "E" or a lack with "L"; any other tail is
    // ignored.
    const std::string rest = bytes.substr(sizeof length + length);
    if (rest.starts_with("E")) output.error = rest.substr(1);
    if (rest.starts_with("L")) output.lacks = rest.substr(1);
    return output;
}

// The scene on a fresh World of the scenario, installed while it runs.
SceneOutput play(const Scene& scene, const sim::Scenario& scenario,
                 const std::filesystem::path& out, bool realtime,
                 TemporaryConfiguration& configuration) {
    // Each scene gets its own configuration folder, named in the form `folderName` produces.
    if (!configuration.freshFolder(folderName(scene.name)))
        return {"", "cannot make a configuration folder of its own"};
    const sim::Scenario& own = scene.ownScenario ? *scene.ownScenario : scenario;
    auto world = own.build();
    // `installed` lives until `play` returns, so the world stays installed for the whole run.
    auto installed = world->install();
    SceneContext context{*world, own, out, realtime};
    // The scene's lack check runs before the scene itself, and a lack turns the run into a skip.
    if (scene.lacks) {
        if (auto missing = scene.lacks(context)) return skipped(std::move(*missing));
    }
    return scene.run(context);
}

// Plays the scene in a process of its own, so that what is process-wide (the shared instances
// of the library, the notification centres and their observers, the logger's switch) starts
// fresh for it as for the first scene, as each test case has a process of its own.
SceneOutput playApart(const Scene& scene, const sim::Scenario& scenario,
                      const std::filesystem::path& out, bool realtime,
                      TemporaryConfiguration& configuration) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {"", std::string("cannot start: ") + std::strerror(errno)};
    // Buffered output is flushed before the fork; otherwise it would be copied into the child and
    // written twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return {"", std::string("cannot start: ") + std::strerror(errno)};
    }
    // The child writes the encoded output, closes its end and exits with 1 if the bytes could not
    // all be sent.
    if (child == 0) {
        ::close(pipe[0]);
        const std::string bytes = encode(play(scene, scenario, out, realtime, configuration));
        const bool sent = writeAll(pipe[1], bytes.data(), bytes.size());
        ::close(pipe[1]);
        // Exits through the usual ending, so the sanitizers' checks at exit run for the scene.
        std::exit(sent ? 0 : 1);
    }
    ::close(pipe[1]);
    // The parent closed its write end first, so this read ends when the child closes its own.
    const std::string bytes = readAll(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    // Retried on EINTR, so the child's status is always collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    auto output = decode(bytes);
    // Bytes that do not decode give an empty output, and only the exit status can then mark it
    // failed.
    if (!output) output = SceneOutput{};
    if (WIFSIGNALED(status)) {
        output->error = "ended by signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        output->error = "ended with exit code " + std::to_string(WEXITSTATUS(status));
    }
    return *output;
}

}  // namespace

// Paths are relative to the `VISTREL_DEMO_SCENARIOS` folder. The first unreadable file answers its
// message, and the scenes before it keep the scenarios already read.
std::optional<std::string> readOwnScenarios(std::vector<Scene>& scenes) {
    for (Scene& scene : scenes) {
        if (scene.scenarioFile.empty()) continue;
        auto read = sim::readScenarioFile(std::filesystem::path(VISTREL_DEMO_SCENARIOS) /
                                          scene.scenarioFile);
        if (!read) return read.error().message;
        scene.ownScenario = std::move(*read);
    }
    return std::nullopt;
}

SceneOutput skipped(std::string lacks) { return {"", std::nullopt, std::move(lacks)}; }

// Case-insensitive, and the folder form also matches: "hover-pipeline" names "Hover pipeline".
bool namesScene(const Scene& scene, std::string_view name) {
    const auto lower = [](std::string_view text) {
        std::string folded;
        for (unsigned char c : text) folded += static_cast<char>(std::tolower(c));
        return folded;
    };
    return lower(name) == lower(scene.name) || lower(name) == folderName(scene.name);
}

DemoReport runScenes(const std::vector<Scene>& scenes, const sim::Scenario& scenario,
                     const std::filesystem::path& out, bool realtime,
                     TemporaryConfiguration& configuration, const SceneProgress& progress) {
    DemoReport report;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Scene& scene = scenes[i];
        if (progress.started) progress.started(scene, i, scenes.size());
        const auto began = std::chrono::steady_clock::now();
        SceneOutput output;
        // The virtual-only case arises only in real-time runs; on the deterministic scheduler
        // every scene is played.
        const bool virtualOnly = realtime && scene.time == SceneTime::virtualOnly;
        if (virtualOnly) {
            output.text = scene.name + ": shown on the deterministic scheduler only\n";
        } else {
            output = playApart(scene, scenario, out, realtime, configuration);
        }
        // A skipped scene's one line is its text in the report too, and a failed scene's ends
        // with the line saying why.
        if (output.error) {
            output.text += scene.name + ": failed, " + *output.error + "\n";
        } else if (output.lacks) {
            output.text += scene.name + ": skipped, " + *output.lacks + "\n";
        }
        std::string result;
        if (output.error) {
            result = "failed: " + *output.error;
            report.failed.push_back(scene.name);
        } else if (output.lacks) {
            result = "skipped (" + *output.lacks + ")";
            ++report.skipped;
        } else if (virtualOnly) {
            result = "not run on real threads";
            ++report.skipped;
        } else {
            // Wall-clock time around the whole child run, one decimal: 2.34 s prints "done in 2.3
            // s".
            const auto took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began);
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
            result = std::string("done in ") + seconds + " s";
            ++report.ran;
        }
        if (progress.ended) progress.ended(scene, output, result);
        // A blank line separates each non-empty text from the report so far.
        if (!report.text.empty() && !output.text.empty()) report.text += "\n";
        report.text += output.text;
    }
    return report;
}

}  // namespace demo
