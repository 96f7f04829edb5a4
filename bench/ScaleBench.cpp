// The library and the hover road on crowded desktops: generated desktops of 500, 2,000 and 5,000
// windows at 10 an application, Stage Manager on with a strip of ten tiles, on the deterministic
// runtime (one thread runs every queue, so process CPU is work without waiting). Per size:
// - scan: the library's start, its discovery of every application and the first tracking pass,
//   until every window is stored and nothing is due; its process CPU per window;
// - hover -> shown: from the hover timer's report of a tile through the coordinator, the
//   group's two list reads and the store to the panel shown; process CPU, the median over the
//   strip's tiles;
// - the longest job of the main queue while the pointer rests on each tile in turn for 1.5 s
//   (the show, the cards' first images, the thumbnails);
// - max RSS per window (each size runs in a child process of its own);
// - the platform calls of the scan and of one hover round, by name, from the machine's journal.
//   The journal keeps every call the machine answered (some ten million entries, over a
//   gigabyte, at 5,000 windows), which is the simulation's bookkeeping and not the library's
//   cost: the figures above come from a run with the journal off, and the calls from a second
//   run of the size that counts them as it goes (with that run's scan CPU per window beside);
// - a digest of what the library published (the store after the scan, each record's fields,
//   and the scan's events in order), to compare two builds.
// Then the ratio of 5,000 to 500 for each figure. Goals: scan CPU per window at 5,000 within
// 1.5x of that at 500; hover -> shown at most 2 ms at 2,000 and 3 ms at 5,000; the longest main
// job at most 4 ms at 5,000.
//
//   scale_bench [windows ...]     (default 500 2000 5000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/stage/StageManagerHoverDetector.h"
#include "sim/World.h"
#include "tests/support/CrowdedStage.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

namespace cg = platform::cg;
using namespace std::chrono_literals;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::size_t kWindowsEach = 10;

std::chrono::nanoseconds processCPU() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Adds the journal's calls to `calls`, by name, and empties it, so that a long run keeps no
// more than a few blocks of it.
void drainJournal(sim::World& world, std::map<std::string, long>& calls) {
    for (const auto& entry : world.journal()) ++calls[entry.call];
    world.clearJournal();
}

// FNV-1a over the text of what was published.
std::uint64_t digestOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

void describe(std::ostringstream& out, const vexilo::CapturedWindow& w) {
    const auto& f = w.fields();
    out << f.id << '|' << f.title.value_or("-") << '|' << f.ownerBundleID.value_or("-") << '|'
        << f.ownerPID << '|' << f.bounds.origin.x << ',' << f.bounds.origin.y << ','
        << f.bounds.size.width << ',' << f.bounds.size.height << '|' << f.isMinimized
        << f.isFullscreen << f.isOwnerHidden << f.isVisible << '|' << f.owningDisplayID.value_or(0)
        << '|' << f.desktopSpace.value_or(-1) << '|'
        << f.lastInteractionTime.time_since_epoch().count() << '|'
        << f.creationTime.time_since_epoch().count() << '|' << f.subrole.value_or("-") << '|'
        << (f.closeButton != nullptr) << '|' << (w.cachedPreview() != nullptr) << '\n';
}

struct Figures {
    double scanMsPerWindow = 0;
    double scanMsPerWindowJournalled = 0;
    double hoverToShownMs = 0;
    double longestMainJobMs = 0;
    double rssKBPerWindow = 0;
    std::map<std::string, long> scanCalls, hoverCalls;
    std::uint64_t published = 0;
    bool ok = true;
};

Figures measure(std::size_t windows, bool journal) {
    Figures out;
    testsupport::CrowdedStage crowd(windows / kWindowsEach, kWindowsEach);
    crowd.world.setJournalEnabled(journal);
    auto& library = *vexilo::Vexilo::shared();
    std::ostringstream published;
    std::size_t appeared = 0;
    auto subscription = library.events().subscribe([&](const vexilo::WindowEvent& event) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, vexilo::WindowAppeared>) {
                    ++appeared;
                    published << "appeared ";
                    describe(published, e.window);
                } else if constexpr (std::is_same_v<E, vexilo::WindowChanged>) {
                    published << "changed ";
                    describe(published, e.window);
                } else if constexpr (std::is_same_v<E, vexilo::WindowDisappeared>) {
                    published << "disappeared " << e.id << '\n';
                } else if constexpr (std::is_same_v<E, vexilo::PreviewCaptured>) {
                    published << "preview " << e.id << '\n';
                } else {
                    published << "banner\n";
                }
            },
            event);
    });

    // The scan.
    crowd.world.clearJournal();
    const auto scanStart = processCPU();
    library.start();
    std::size_t jobs = 0;
    auto scanned = [&] {
        if (journal && ++jobs % 256 == 0) drainJournal(crowd.world, out.scanCalls);
        return appeared >= windows;
    };
    if (!crowd.runtime.runUntil(scanned, 1h)) out.ok = false;
    crowd.runtime.runUntilIdle();
    const auto scanCPU = processCPU() - scanStart;
    out.scanMsPerWindow = Millis(scanCPU).count() / static_cast<double>(windows);
    drainJournal(crowd.world, out.scanCalls);
    subscription = {};
    std::vector<vexilo::CapturedWindow> stored = library.tracker()->repository()->allWindows();
    std::ranges::sort(stored, {}, &vexilo::CapturedWindow::id);
    published << "stored " << stored.size() << '\n';
    for (const auto& w : stored) describe(published, w);
    out.published = digestOf(published.str());

    crowd.startHoverRoad();
    const std::vector<sim::StageTile>& tiles = crowd.tiles;
    if (tiles.empty()) out.ok = false;

    // Hover -> shown, from the hover timer's report of each tile.
    std::vector<double> shows;
    // SCALE_BENCH_HOVER_ROUNDS=<n> goes over the strip n times (for a profile of the hover).
    const char* rounds = std::getenv("SCALE_BENCH_HOVER_ROUNDS");
    const std::size_t hovers = tiles.size() * (rounds ? std::strtoul(rounds, nullptr, 10) : 1);
    for (std::size_t h = 0; h < hovers; ++h) {
        const std::size_t i = h % tiles.size();
        crowd.road.controller->hide();
        crowd.runtime.advance(200ms);
        vistrel::StageManagerHoverDetector::Group group{.frame = tiles[i].frame};
        for (cg::CGWindowID id : tiles[i].windows) group.windowIDs.push_back(id);
        auto shown = [&] {
            const auto& app = crowd.road.controller->currentApp();
            return app && app->processIdentifier() == tiles[i].application;
        };
        if (h == 0) crowd.world.clearJournal();
        const auto start = processCPU();
        crowd.road.coordinator->handleGroupHovered(group);
        if (!crowd.runtime.runUntil(shown, 1s)) out.ok = false;
        shows.push_back(Millis(processCPU() - start).count());
        if (h == 0) drainJournal(crowd.world, out.hoverCalls);
    }
    std::ranges::sort(shows);
    out.hoverToShownMs = shows.empty() ? 0 : shows[shows.size() / 2];
    if (journal) return out;  // the calls are counted; the rest is measured without the journal

    // The longest main job while the pointer rests on each tile in turn.
    crowd.road.controller->hide();
    crowd.runtime.advance(500ms);
    std::chrono::nanoseconds longest{0};
    crowd.runtime.observeMainJobs(
        [&](std::chrono::nanoseconds cpu) { longest = std::max(longest, cpu); });
    for (const auto& tile : tiles) {
        crowd.person.rest({tile.frame.origin.x + tile.frame.size.width / 2,
                           tile.frame.origin.y + tile.frame.size.height / 2},
                          1500ms);
    }
    crowd.runtime.runUntilIdle();
    crowd.runtime.observeMainJobs(nullptr);
    out.longestMainJobMs = Millis(longest).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out.rssKBPerWindow = static_cast<double>(usage.ru_maxrss) / static_cast<double>(windows);
    return out;
}

// A child's figures as lines of text, read back by the parent.
std::string serialise(const Figures& f) {
    std::ostringstream out;
    out.precision(17);
    out << "ok " << f.ok << '\n'
        << "scan " << f.scanMsPerWindow << '\n'
        << "hover " << f.hoverToShownMs << '\n'
        << "longest " << f.longestMainJobMs << '\n'
        << "rss " << f.rssKBPerWindow << '\n'
        << "published " << f.published << '\n';
    for (const auto& [name, n] : f.scanCalls) out << "scancall " << name << ' ' << n << '\n';
    for (const auto& [name, n] : f.hoverCalls) out << "hovercall " << name << ' ' << n << '\n';
    return out.str();
}

Figures parse(const std::string& text) {
    Figures f;
    std::istringstream in(text);
    std::string key;
    f.ok = false;
    while (in >> key) {
        if (key == "ok")
            in >> f.ok;
        else if (key == "scan")
            in >> f.scanMsPerWindow;
        else if (key == "hover")
            in >> f.hoverToShownMs;
        else if (key == "longest")
            in >> f.longestMainJobMs;
        else if (key == "rss")
            in >> f.rssKBPerWindow;
        else if (key == "published")
            in >> f.published;
        else {
            std::string name;
            long n = 0;
            in >> name >> n;
            (key == "scancall" ? f.scanCalls : f.hoverCalls)[name] = n;
        }
    }
    return f;
}

// Runs one size in a child process, so that each size's peak memory is its own.
Figures inChild(std::size_t windows, bool journal) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string text = serialise(measure(windows, journal));
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(pipeEnds[1], text.data() + written, text.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Figures f = parse(text);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) f.ok = false;
    return f;
}

void printCalls(const char* what, const std::vector<std::size_t>& sizes,
                const std::vector<Figures>& figures, std::map<std::string, long> Figures::*calls) {
    std::map<std::string, std::vector<long>> table;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        for (const auto& [name, n] : figures[i].*calls) {
            auto& row = table[name];
            row.resize(figures.size());
            row[i] = n;
        }
    }
    std::printf("\nplatform calls per %s\n%-40s", what, "call");
    for (std::size_t s : sizes) std::printf(" %12zu", s);
    std::printf(" %8s\n", "ratio");
    for (auto& [name, row] : table) {
        row.resize(figures.size());
        std::printf("%-40s", name.c_str());
        for (long n : row) std::printf(" %12ld", n);
        if (row.front() > 0) {
            std::printf(" %8.1f",
                        static_cast<double>(row.back()) / static_cast<double>(row.front()));
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {500, 2000, 5000};
    std::vector<Figures> figures;
    for (std::size_t s : sizes) {
        Figures f = inChild(s, false);
        const Figures counted = inChild(s, true);
        f.scanMsPerWindowJournalled = counted.scanMsPerWindow;
        f.scanCalls = counted.scanCalls;
        f.hoverCalls = counted.hoverCalls;
        f.ok = f.ok && counted.ok && f.published == counted.published;
        figures.push_back(std::move(f));
    }
    std::printf("%-36s", "windows");
    for (std::size_t s : sizes) std::printf(" %12zu", s);
    std::printf(" %8s\n", "ratio");
    const auto row = [&](const char* name, double Figures::*field) {
        std::printf("%-36s", name);
        for (const auto& f : figures) std::printf(" %12.3f", f.*field);
        const double first = figures.front().*field;
        if (first > 0) std::printf(" %8.2f", figures.back().*field / first);
        std::printf("\n");
    };
    row("scan CPU per window (ms)", &Figures::scanMsPerWindow);
    row("  the same, calls counted (ms)", &Figures::scanMsPerWindowJournalled);
    row("hover -> shown CPU, median (ms)", &Figures::hoverToShownMs);
    row("longest main job hovering (ms)", &Figures::longestMainJobMs);
    row("max RSS per window (KB)", &Figures::rssKBPerWindow);
    std::printf("%-36s", "published digest");
    for (const auto& f : figures)
        std::printf(" %16llx", static_cast<unsigned long long>(f.published));
    std::printf("\n%-36s", "finished");
    bool ok = true;
    for (const auto& f : figures) {
        std::printf(" %12s", f.ok ? "yes" : "NO");
        ok = ok && f.ok;
    }
    std::printf("\n");
    printCalls("scan", sizes, figures, &Figures::scanCalls);
    printCalls("hover round (the first tile)", sizes, figures, &Figures::hoverCalls);
    return ok ? 0 : 1;
}
