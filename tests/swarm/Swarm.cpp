#include "tests/swarm/Swarm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "app/shell/AppSettings.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/LiveCounts.h"
#include "tests/swarm/SwarmChecks.h"
#include "tests/swarm/SwarmSteps.h"
#include "vexilo/tracking/Vexilo.h"

namespace swarm {

namespace cg = platform::cg;
namespace appkit = platform::appkit;
using namespace std::chrono_literals;

namespace {

// A main-thread job longer than this misses a frame. The sanitizer trees compile at -O0 with
// every check: the same job costs many times the CPU there. The longest jobs of a hundred
// seeds take 6 to 9 ms in the release tree and 94 to 99 ms under the address sanitizer (about
// 15 times, and more on a loaded machine), so they allow sixteen frames; a job beyond that is
// a fault in any build. A busy machine can stretch a job of a millisecond past the budget now
// and then, so a job counts as long only when a re-run of the seed finds it long too (runSeed).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSanitizerSlowdown = 16;
#else
constexpr int kSanitizerSlowdown = 1;
#endif
constexpr std::chrono::nanoseconds kFrameBudget = 16ms * kSanitizerSlowdown;
// How long the run waits for a quiet moment before it gives up on one.
constexpr Duration kQuietLimit = 30s;

std::string millisecondsText(std::chrono::nanoseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(d.count()) / 1e6);
    return text;
}

constexpr int kMostRuns = 3;

}  // namespace

std::optional<LongJob> longJob(const std::vector<JobTimes>& runs, std::chrono::nanoseconds budget) {
    const std::size_t jobs = runs.empty() ? 0 : runs.back().size();
    std::optional<LongJob> found;
    for (std::size_t i = 0; i < jobs; ++i) {
        LongJob job{.index = i};
        for (const auto& run : runs) {
            if (i >= run.size()) continue;
            job.cpu = job.runs == 0 ? run[i] : std::min(job.cpu, run[i]);
            ++job.runs;
        }
        if (job.cpu <= budget) continue;
        if (!found || job.runs > found->runs || (job.runs == found->runs && job.cpu > found->cpu))
            found = job;
    }
    return found;
}

SeedResult runSeed(std::uint64_t seed) {
    std::vector<JobTimes> runs;
    for (;;) {
        Swarm run(seed, runs);
        SeedResult result{.faults = run.run()};
        result.runs = static_cast<int>(runs.size()) + 1;
        const bool again =
            result.faults.size() == 1 && run.longJobUnsettled() && result.runs < kMostRuns;
        if (!again) {
            result.script = run.script();
            result.coverage = run.coverage();
            return result;
        }
        runs.push_back(run.mainJobs());
    }
}

Swarm::Swarm(std::uint64_t seed, std::vector<JobTimes> earlierRuns)
    : seed_(seed),
      random_(seed),
      runtime_(platform::runtime::DeterministicRuntime::Options{.seed = seed}),
      earlierRuns_(std::move(earlierRuns)) {
    const bool debug = std::getenv("VISTREL_SWARM_LOG") != nullptr;
    echo_ = debug;
    runtime_.observeMainJobs([this, debug](std::chrono::nanoseconds cpu) {
        if (debug && cpu > kFrameBudget) {
            // The platform calls of the long job.
            const sim::Journal journal = world_.journal();
            std::map<std::string, int> calls;
            for (std::size_t i = journalMark_; i < journal.size(); ++i)
                ++calls[journal[i].area + " " + journal[i].call];
            note("  long main job " + millisecondsText(cpu));
            for (const auto& [call, n] : calls) note("    " + std::to_string(n) + " " + call);
        }
        if (debug) journalMark_ = world_.journal().size();
        mainJobs_.push_back(cpu);
        mainJobEnds_.push_back(runtime_.now());
    });
    if (std::getenv("VISTREL_SWARM_LOG")) {
        // The library's log joins the script, for reading a replay.
        vexilo::Vexilo::setLoggingEnabled(true);
        vexilo::Vexilo::setLogHandler([this](std::string_view level, std::string_view message,
                                             std::optional<std::string_view> details) {
            note("  log " + std::string(level) + " " + std::string(message) +
                 (details ? " [" + std::string(*details) + "]" : ""));
        });
    }
}

Swarm::~Swarm() {
    if (delegate_) {
        delegate_->applicationWillTerminate();
        runtime_.runUntilIdle();
    }
    runtime_.observeMainJobs(nullptr);
    vexilo::Vexilo::shared()->stop();
    runtime_.runUntilIdle();
    delegate_.reset();
    installed_.uninstall();
}

void Swarm::setAccessibility(bool granted) {
    auto& permissions = world_.permissions();
    if (permissions.accessibilityEnabled() == granted) return;
    if (delegate_ && delegate_->didBootstrapApp()) ranWithoutAccessibility = true;
    permissions.setAccessibilityEnabled(granted);
}

void Swarm::note(const std::string& line) {
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(runtime_.now() - start_);
    script_.push_back(std::to_string(at.count()) + "ms " + line);
    if (echo_) std::fprintf(stderr, "%s\n", script_.back().c_str());
}

std::vector<pid_t> Swarm::applications(bool hiddenToo) const {
    std::vector<pid_t> out;
    for (const auto& p : world_.processes()) {
        if (p.pid == own_ || p.bundleID == std::optional<std::string>("com.apple.finder")) continue;
        if (p.policy != appkit::NSApplicationActivationPolicyRegular) continue;
        if (!hiddenToo && p.hidden) continue;
        out.push_back(p.pid);
    }
    return out;
}

std::vector<CGWindowID> Swarm::windows(std::optional<bool> minimized,
                                       std::optional<bool> ownerHidden) const {
    std::vector<CGWindowID> out;
    for (pid_t pid : applications()) {
        const auto p = world_.process(pid);
        if (!p || (ownerHidden && p->hidden != *ownerHidden)) continue;
        for (CGWindowID id : p->windows) {
            const auto w = world_.window(id);
            if (!w || (minimized && w->minimized != *minimized)) continue;
            out.push_back(id);
        }
    }
    return out;
}

sim::WindowDescription Swarm::newWindow() {
    sim::WindowDescription window;
    window.title = nextTitle();
    window.frame = cg::CGRectMake(pick(200, 900), pick(40, 400), pick(240, 900), pick(180, 600));
    if (chance(10)) window.spaces = std::vector<sim::SpaceID>{otherSpace_};
    return window;
}

std::optional<CGWindowID> Swarm::visiblePanel() const {
    if (!delegate_ || !delegate_->coordinator()) return std::nullopt;
    const auto& panel = delegate_->coordinator()->panel()->panel();
    if (!panel || !panel->isVisible() || panel->windowNumber() <= 0) return std::nullopt;
    return static_cast<CGWindowID>(panel->windowNumber());
}

bool Swarm::settle(Duration limit) {
    const Instant end = runtime_.now() + limit;
    for (;;) {
        runtime_.runUntilIdle();
        const auto next = runtime_.nextDeadline();
        if (!next || *next >= runtime_.now() + 1s) return true;
        if (*next > end) {
            if (std::getenv("VISTREL_SWARM_LOG")) {
                // What kept the machine busy: the platform calls of the last second.
                const sim::Journal journal = world_.journal();
                std::map<std::string, int> calls;
                for (std::size_t i = journal.size() > 400 ? journal.size() - 400 : 0;
                     i < journal.size(); ++i) {
                    ++calls[journal[i].area + " " + journal[i].call + " " + journal[i].name];
                }
                for (const auto& [call, n] : calls)
                    note("  busy: " + std::to_string(n) + " " + call);
            }
            return false;
        }
        runtime_.advanceTo(*next);
    }
}

void Swarm::buildDesktop() {
    switch (pick(0, 2)) {
        case 0:
            world_.displays().setDisplays({cg::CGRectMake(0, 0, 1440, 900)});
            break;
        case 1:
            world_.displays().setDisplays({cg::CGRectMake(0, 0, 2560, 1440)});
            break;
        default:
            world_.displays().setDisplays(
                {cg::CGRectMake(0, 0, 1728, 1117), cg::CGRectMake(1728, 0, 1920, 1080)});
            break;
    }
    world_.launchApp(sim::AppDescription::finder());
    own_ = world_.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    world_.setOwnApplication(own_);
    desktopSpace_ = sim::kDesktopSpace;
    otherSpace_ = world_.windowServer().addSpace({.onScreen = false});
    const int count = pick(2, 5);
    for (int i = 0; i < count; ++i) {
        const pid_t pid = world_.launchApp({.name = nextAppName()});
        const int windows = pick(0, 4);
        for (int w = 0; w < windows; ++w) world_.openWindow(pid, newWindow());
    }
    world_.stageManager().setEnabled(chance(92));
    if (const auto apps = applications(); !apps.empty()) world_.activate(any(apps));
    world_.permissions().setAccessibilityEnabled(chance(90));
    world_.permissions().setScreenCaptureGranted(chance(85));
    runtime_.runUntilIdle();
}

void Swarm::launch() {
    start_ = runtime_.now();
    note(std::string("launch the application") +
         (world_.permissions().accessibilityEnabled() ? "" : " without Accessibility") +
         (world_.permissions().screenCaptureGranted() ? "" : " without Screen Recording") +
         (world_.stageManager().enabled() ? "" : ", Stage Manager off"));
    delegate_ = std::make_shared<vistrel::AppDelegate>();
    appkit::NSApplication::shared().setDelegate(delegate_);
    delegate_->applicationDidFinishLaunching();
    runtime_.advance(2s);
}

std::vector<std::string> Swarm::run(std::optional<int> steps) {
    buildDesktop();
    launch();
    if (chance(40)) {
        // So that resting on a card shows the large preview.
        note("set showFullSizePreview on");
        vistrel::AppSettings::shared().setShowFullSizePreview(true);
    }
    std::vector<std::string> faults;
    const int count = steps ? *steps : pick(15, 30);
    for (int i = 0; i < count && faults.empty(); ++i) {
        playStep(*this);
        runtime_.advance(chance(25) ? Duration::zero() : millis(10, 1500));
        if (!chance(35)) continue;
        if (settle(kQuietLimit)) {
            checkQuietMoment(faults);
        } else {
            note("no quiet moment within 30 s");
        }
    }
    if (!faults.empty()) return faults;
    restoreCalm();
    if (!settle(120s)) faults.push_back("no quiet moment within two minutes of calm");
    checkQuietMoment(faults);
    if (faults.empty()) leakEpisode(faults);
    return faults;
}

void Swarm::checkQuietMoment(std::vector<std::string>& faults) {
    ++coverage_.quietMoments;
    const std::size_t before = faults.size();
    checkStore(*this, faults);
    checkPanel(*this, faults);
    checkDefaults(*this, faults);
    checkLargePreview(*this, faults);
    lastQuietMoment = runtime_.now();
    if (const int n = world_.capture().mainThreadCaptures(); n > 0) {
        faults.push_back(std::to_string(n) + " window captures ran on the main thread");
    }
    std::vector<JobTimes> runs = earlierRuns_;
    runs.push_back(mainJobs_);
    if (const auto job = longJob(runs, kFrameBudget)) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
            mainJobEnds_[job->index] - start_);
        longJobUnsettled_ = job->runs < 2;
        faults.push_back("a main-thread job took " + millisecondsText(job->cpu) + " of CPU" +
                         (job->runs > 1
                              ? " at the least on each of " + std::to_string(job->runs) + " runs"
                              : "") +
                         " (ended at " + std::to_string(at.count()) + "ms)");
    }
    if (faults.size() > before)
        note("check: " + std::to_string(faults.size() - before) + " faults");
}

void Swarm::restoreCalm() {
    note("calm: every application answers, both grants, awake and unlocked");
    for (const auto& [pid, until] : hungUntil) world_.resume(pid);
    hungUntil.clear();
    world_.permissions().setAccessibilityEnabled(true);
    world_.permissions().setScreenCaptureGranted(true);
    if (world_.session().locked()) world_.session().unlock();
    runtime_.advance(5s);
    // Past the library's recovery from the last wake.
    if (!history_.sleeps.empty()) {
        const Instant recovered = history_.sleeps.back().second + kWakeRecovery;
        if (runtime_.now() < recovered) runtime_.advanceTo(recovered);
    }
    if (delegate_->onboardingWindow()) {
        person_.pressCloseButton(
            static_cast<CGWindowID>(delegate_->onboardingWindow()->windowNumber()));
    }
    if (const auto panel = visiblePanel()) {
        // While the preview panel shows, each card asks for a fresh image about every two
        // seconds on its own schedule (a card restarts its loop whenever its size changes), and
        // a large preview is captured again every second while the pointer rests on its card.
        // With a few cards out of step some job is always due within a second, so no quiet
        // moment comes: that is the panel keeping its images live, not a runaway. The calm ends
        // it as a person would, taking the pointer off the panel and the tiles to an empty spot
        // of the desktop, which hides the panel and ends those loops.
        const auto shownPanel = world_.window(*panel);
        const auto tiles = world_.stageManager().tiles();
        const auto empty = [&](cg::CGPoint point) {
            if (shownPanel && cg::CGRectContainsPoint(shownPanel->frame, point)) return false;
            return std::none_of(tiles.begin(), tiles.end(), [&](const sim::StageTile& tile) {
                return cg::CGRectContainsPoint(tile.frame, point);
            });
        };
        const std::vector<cg::CGPoint> spots{{900, 700}, {1300, 800}, {700, 300}, {1300, 300}};
        const auto spot = std::find_if(spots.begin(), spots.end(), empty);
        const cg::CGPoint away = spot == spots.end() ? spots.front() : *spot;
        note("calm: the pointer leaves the panel for the desktop at " +
             std::to_string(int(away.x)) + "," + std::to_string(int(away.y)));
        person_.rest(away, 500ms);
    }
}

RestingCounts Swarm::restingCounts() const {
    return {
        .tasks = platform::runtime::liveTasks(),
        .subscriptions = platform::runtime::liveSubscriptions(),
        .centreObservers =
            platform::foundation::NSNotificationCenter::defaultCenter().observerCount(),
        .workspaceObservers = appkit::NSWorkspace::shared().notificationCenter().observerCount(),
    };
}

void Swarm::leakEpisode(std::vector<std::string>& faults) {
    // At rest with the panel hidden, then a hover that shows it and a click outside that hides
    // it: afterwards every count is back where it was.
    if (!delegate_->coordinator()) return;
    person_.rest(cg::CGPoint{900, 700}, 500ms);
    person_.click();
    if (!settle(kQuietLimit)) return;
    const auto tiles = world_.stageManager().tiles();
    if (tiles.empty() || visiblePanel()) return;
    const RestingCounts before = restingCounts();
    const sim::StageTile& tile = any(tiles);
    note("leak episode: rest on the tile of " + std::to_string(tile.application) +
         ", then click away");
    person_.rest(centre(tile.frame), 1500ms);
    const bool shown = visiblePanel().has_value();
    coverage_.episodeShowed = shown;
    person_.rest(cg::CGPoint{900, 700}, 500ms);
    person_.click();
    if (!settle(kQuietLimit)) return;
    const RestingCounts after = restingCounts();
    {
        // The library refreshes its stale previews on its own: its captures are told by its
        // events and left out.
        int captures = 0;
        auto previews = vexilo::Vexilo::shared()->events().subscribe([&](const auto& event) {
            if (std::holds_alternative<vexilo::PreviewCaptured>(event)) --captures;
        });
        const std::size_t mark = world_.journal().size();
        runtime_.advance(10s);
        const sim::Journal journal = world_.journal();
        for (std::size_t i = mark; i < journal.size(); ++i) {
            const auto& call = journal[i].call;
            if (call == "CGWindowListCreateImage" || call == "CGSHWCaptureWindowList") ++captures;
        }
        if (captures > 0) {
            faults.push_back(std::to_string(captures) +
                             " window captures in the ten seconds after the panel hid");
        }
    }
    if (after == before) return;
    faults.push_back(
        std::string("after a panel ") + (shown ? "shown and hidden" : "not shown") +
        ", live counts went from tasks " + std::to_string(before.tasks) + ", subscriptions " +
        std::to_string(before.subscriptions) + ", observers " +
        std::to_string(before.centreObservers) + "/" + std::to_string(before.workspaceObservers) +
        " to " + std::to_string(after.tasks) + ", " + std::to_string(after.subscriptions) + ", " +
        std::to_string(after.centreObservers) + "/" + std::to_string(after.workspaceObservers));
}

}  // namespace swarm
