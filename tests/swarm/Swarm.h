// One random life of the whole application: a seed derives a desktop and a script of what the
// machine does and what the person at it does, and the application runs through it on virtual
// time, started by its delegate as it starts itself. After each quiet moment (no job due within
// a second) the checks of SwarmChecks.h run. The script is written down as it is drawn, so a
// failing seed can print it; the same seed draws the same script again.
//
// The kinds of step are the rows of one table (SwarmSteps.cpp); a step is one function that
// draws what it needs from the run's random source, notes a line and acts through the World,
// the person or the application's own models.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/cg/Centre.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "sim/input/Person.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/tracking/WindowTracker.h"

namespace swarm {

using platform::cg::CGWindowID;
using Duration = platform::runtime::Duration;
using Instant = platform::runtime::Instant;

// How long after a wake the library may still be catching up on purpose: it waits for the
// accessibility interface to answer (backing off up to its budget), then ignores window events
// for its cool-down.
inline constexpr Duration kWakeRecovery = vexilo::WindowTracker::kCanaryBudget +
                                          vexilo::WindowTracker::kWakeCooldown +
                                          std::chrono::seconds(5);

// What the checks may excuse: changes the library deliberately lags behind, with when they
// happened.
struct History {
    struct Closure {
        CGWindowID id = 0;
        pid_t pid = 0;
        Instant at{};
        bool hiddenOrMinimised = false;
    };
    std::vector<Closure> closures;
    std::vector<std::pair<Instant, Instant>> sleeps;  // before and after each sleep
    std::map<pid_t, std::vector<Instant>> hideChanges;
    std::map<CGWindowID, std::vector<Instant>> minimiseChanges;
    // Moves, resizes and zooms (by a card's button or a swipe) of each window.
    std::map<CGWindowID, std::vector<Instant>> frameChanges;
    // The last time any application stopped answering, recovered, or a grant changed.
    std::optional<Instant> lastDisturbance;
};

// The live counts that return to their resting level once the panel has hidden.
struct RestingCounts {
    std::size_t tasks = 0;
    std::size_t subscriptions = 0;
    std::size_t centreObservers = 0;
    std::size_t workspaceObservers = 0;
    bool operator==(const RestingCounts&) const = default;
};

// What a run checked: quiet moments, those with a fresh look to compare the store with, those
// with the panel shown, those with the large preview shown, and whether the closing episode
// showed the panel.
struct Coverage {
    int quietMoments = 0;
    int storeComparisons = 0;
    int panelComparisons = 0;
    int largePreviewComparisons = 0;
    bool episodeShowed = false;
};

// The CPU of each main-thread job of a run, in the order the jobs ran. A seed plays the same
// jobs in the same order on every run, so the figures of two runs of one seed line up.
using JobTimes = std::vector<std::chrono::nanoseconds>;

// A main-thread job over the frame budget. A busy machine stretches a job's CPU time now and
// then (its caches and cores go to other work meanwhile), never shortens it: the least figure
// of the runs that reached the job is the job's own cost.
struct LongJob {
    std::size_t index = 0;           // the job's place in the runs
    std::chrono::nanoseconds cpu{};  // the least CPU of the runs that reached it
    std::size_t runs = 0;            // how many runs reached it
};
// Among the jobs that the last of `runs` (runs of one seed, the current one last) has reached:
// the one whose least CPU is above `budget`, preferring one that more runs measured, then the
// longer; none when every such job kept within the budget on some run.
std::optional<LongJob> longJob(const std::vector<JobTimes>& runs, std::chrono::nanoseconds budget);

// What a seed's runs gave: the faults and script of its last run, and how many runs it took.
struct SeedResult {
    std::vector<std::string> faults;
    std::vector<std::string> script;
    Coverage coverage;
    int runs = 0;
};
// Runs the seed, and again while its only fault is a long main-thread job that no second run
// has measured: a job is long only when every run that reached it found it long. At most three
// runs; an unsettled long job of the last stays a fault.
SeedResult runSeed(std::uint64_t seed);

class Swarm {
  public:
    // `earlierRuns`: the main-thread jobs of earlier runs of the seed, for the CPU budget.
    explicit Swarm(std::uint64_t seed, std::vector<JobTimes> earlierRuns = {});
    ~Swarm();
    Swarm(const Swarm&) = delete;
    Swarm& operator=(const Swarm&) = delete;

    // Builds the desktop, launches the application and plays `steps` drawn steps (a number
    // drawn from the seed when absent); answers every fault found, empty when none.
    std::vector<std::string> run(std::optional<int> steps = std::nullopt);
    const std::vector<std::string>& script() const { return script_; }
    const Coverage& coverage() const { return coverage_; }
    Coverage& coverage() { return coverage_; }
    const JobTimes& mainJobs() const { return mainJobs_; }
    // A main-thread job over the budget that only this run measured: a re-run decides.
    bool longJobUnsettled() const { return longJobUnsettled_; }

    // For the steps.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <class T>
    const T& any(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }
    Duration millis(int low, int high) { return std::chrono::milliseconds(pick(low, high)); }
    // Appends a line to the script, stamped with the virtual time since the launch.
    void note(const std::string& line);

    // The regular applications the script plays with (the Finder left out), optionally only
    // those shown.
    std::vector<pid_t> applications(bool hiddenToo = true) const;
    // Windows of those applications; `minimized` and `ownerHidden` select when given.
    std::vector<CGWindowID> windows(std::optional<bool> minimized = std::nullopt,
                                    std::optional<bool> ownerHidden = std::nullopt) const;
    // Applications that stopped answering, with the virtual time they answer again at, and those
    // that stopped answering at any time of the run. A hang lasts as long as its application
    // runs: one asked to quit may go on running, and not answering, until it quits.
    std::map<pid_t, Instant> hungUntil;
    std::set<pid_t> everHung;
    // When a step last changed the setting for minimised windows, and when a pointer step last
    // showed the panel for another group.
    std::optional<Instant> minimisedSettingChange;
    std::optional<Instant> panelShownAt;
    // Gives or withdraws the Accessibility grant. Either change while the library runs means it
    // has run without the grant: withdrawn while it tracked, or missing when it started (the
    // onboarding may start it without the grant, or on the permission model's last poll, taken
    // before a withdrawal). The library asks for the grant nowhere: what it missed meanwhile
    // comes back only as each application is tracked again, and the accessibility watchers it
    // could not make then are not made again.
    void setAccessibility(bool granted);
    // The library has run without the Accessibility grant (see setAccessibility).
    bool ranWithoutAccessibility = false;
    // Applications that launched or quit without announcing it.
    std::set<pid_t> unannounced;
    bool anyHung() const {
        return std::ranges::any_of(hungUntil, [&](const auto& h) {
            return runtime_.now() < h.second && world_.process(h.first).has_value();
        });
    }
    // The windows of the last fresh discovery, when the store check could run.
    std::optional<std::set<CGWindowID>> fresh;
    // The application and tile order of the group the panel was last shown for by a pointer
    // step (the order the hover found in the strip).
    std::optional<std::pair<pid_t, std::vector<CGWindowID>>> shownTileOrder;
    // The window of the card under the pointer at the last quiet moment (0 for none), with the
    // quiet moment before the first that found it there; the time of the last quiet moment.
    std::optional<std::pair<CGWindowID, Instant>> largePreviewSince;
    std::optional<Instant> lastQuietMoment;
    sim::WindowDescription newWindow();
    std::string nextTitle() { return "Window " + std::to_string(nextTitle_++); }
    std::string nextAppName() { return "App " + std::to_string(nextApp_++); }
    sim::SpaceID otherSpace() const { return otherSpace_; }
    sim::SpaceID desktopSpace() const { return desktopSpace_; }
    void disturbed() { history_.lastDisturbance = runtime_.now(); }
    History& history() { return history_; }

    // The application's parts.
    const std::shared_ptr<vistrel::AppDelegate>& delegate() const { return delegate_; }
    // The panel's window number while it is visible.
    std::optional<CGWindowID> visiblePanel() const;

    platform::runtime::DeterministicRuntime& runtime() { return runtime_; }
    sim::World& world() { return world_; }
    sim::Person& person() { return person_; }
    const testsupport::ConfigDirectory& config() const { return config_; }

    // Runs until no job is due within a second of virtual time; false when that moment has not
    // come within `limit`.
    bool settle(Duration limit);

  private:
    void buildDesktop();
    void launch();
    void checkQuietMoment(std::vector<std::string>& faults);
    void restoreCalm();
    void leakEpisode(std::vector<std::string>& faults);
    RestingCounts restingCounts() const;

    std::uint64_t seed_;
    std::mt19937_64 random_;
    testsupport::ConfigDirectory config_;
    platform::runtime::DeterministicRuntime runtime_;
    sim::World world_;
    sim::Installation installed_ = world_.install();
    sim::Person person_{world_, [this](Duration d) { runtime_.advance(d); }};
    std::shared_ptr<vistrel::AppDelegate> delegate_;
    pid_t own_ = 0;
    sim::SpaceID desktopSpace_ = 0, otherSpace_ = 0;
    Instant start_{};
    std::vector<std::string> script_;
    History history_;
    std::vector<JobTimes> earlierRuns_;
    JobTimes mainJobs_;
    std::vector<Instant> mainJobEnds_;  // when each of mainJobs_ ended
    bool longJobUnsettled_ = false;
    std::size_t journalMark_ = 0;
    bool echo_ = false;  // each line of the script also goes to the error stream at once
    int nextApp_ = 1;
    int nextTitle_ = 1;
    Coverage coverage_;
};

}  // namespace swarm
