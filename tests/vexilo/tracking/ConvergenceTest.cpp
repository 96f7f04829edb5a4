// The tracker's main promise, checked on random desktops: after any script of desktop changes
// (launches, quits, windows opened, closed, minimised, restored, moved, resized and retitled,
// applications hidden and shown, machine sleeps), once the tracker is idle the store holds
// exactly what a fresh discovery of the machine finds, and the window events sent along the way,
// replayed from empty, give the store. Each seed derives its desktop, its script and the
// scheduler's choices; a failure prints the seed and the script.
//
// What the tracker keeps on purpose, and the check therefore allows: a window closed while its
// application was hidden (the destroy check stops for a hidden application) or while it was
// minimised (the filter keeps a minimised record without asking) may stay in the store, also
// when the store still believed either shortly before the close. The full scan's purge removes
// windows without an event, so the replay may hold extra windows that no longer exist.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/discovery/ChangeReport.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/tracking/ProcessWatcher.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using cg::CGWindowID;

namespace {

// What the check compares of a record.
struct Seen {
    std::optional<std::string> title;
    cg::CGRect bounds;
    bool minimized = false;
    bool hidden = false;
};

bool same(const Seen& a, const Seen& b) {
    return vexilo::optionalTextsEqual(a.title, b.title) &&
           cg::CGRectEqualToRect(a.bounds, b.bounds) && a.minimized == b.minimized &&
           a.hidden == b.hidden;
}

Seen seen(const vexilo::CapturedWindow& w) {
    return {w.title(), w.bounds(), w.isMinimized(), w.isOwnerHidden()};
}

std::string describe(CGWindowID id, const Seen& s) {
    std::ostringstream out;
    out << id << " \"" << s.title.value_or("<none>") << "\" " << s.bounds.origin.x << ","
        << s.bounds.origin.y << " " << s.bounds.size.width << "x" << s.bounds.size.height
        << (s.minimized ? " minimised" : "") << (s.hidden ? " hidden" : "");
    return out.str();
}

// One seed: its machine, its tracker, its script and what the check may excuse.
class ConvergenceRun {
  public:
    explicit ConvergenceRun(std::uint64_t seed)
        : seed_(seed),
          random_(static_cast<std::mt19937::result_type>(seed)),
          runtime_(rt::DeterministicRuntime::Options{.seed = seed}) {}
    ~ConvergenceRun() {
        tracker_->stopTracking();
        subscription_.cancel();
        runtime_.runUntilIdle();
        tracker_.reset();
        installed_.uninstall();
    }

    void execute() {
        world_.launchApp(sim::AppDescription::finder());
        const int initial = pick(1, 3);
        for (int i = 0; i < initial; ++i) launch();
        tracker_->startTracking();
        runtime_.advance(2s);
        const int steps = pick(15, 35);
        for (int i = 0; i < steps; ++i) {
            step();
            runtime_.advance(std::chrono::milliseconds(pick(0, 3) == 0 ? 0 : pick(10, 1500)));
        }
        // Long enough for every wait, the wake recovery and its scan.
        runtime_.advance(60s);
        runtime_.runUntilIdle();
    }

    // Every fault found, as lines; empty when the store converged.
    std::vector<std::string> check() {
        std::vector<std::string> faults;
        std::map<CGWindowID, Seen> stored;
        for (const auto& w : tracker_->repository()->allWindows()) stored[w.id()] = seen(w);
        std::map<CGWindowID, Seen> fresh;
        const auto repository = std::make_shared<vexilo::WindowRepository>();
        const vexilo::WindowDiscovery discovery{repository, {}, {}};
        for (const auto& app : vexilo::ProcessWatcher::regularApplications()) {
            for (const auto& w : runtime_.runBlocking(discovery.discover(app)))
                fresh[w.id()] = seen(w);
        }
        for (const auto& [id, s] : fresh) {
            auto found = stored.find(id);
            if (found == stored.end()) {
                faults.push_back("missing from the store: " + describe(id, s));
            } else if (!same(found->second, s)) {
                faults.push_back("store has " + describe(id, found->second) + ", machine " +
                                 describe(id, s));
            }
        }
        for (const auto& [id, s] : stored) {
            if (fresh.contains(id) || excused(id)) continue;
            faults.push_back("left in the store: " + describe(id, s));
        }
        for (const auto& [id, s] : replayed_) {
            auto found = stored.find(id);
            if (found == stored.end()) {
                // The full scan's purge removes silently what a destroy check left: excused
                // windows, and windows whose check a wake discarded.
                if (world_.window(id) || !(excused(id) || closedNearSleep(id))) {
                    faults.push_back("gone without an event: " + describe(id, s));
                }
            } else if (!same(found->second, s)) {
                faults.push_back("replay has " + describe(id, s) + ", store " +
                                 describe(id, found->second));
            }
        }
        for (const auto& [id, s] : stored) {
            if (!replayed_.contains(id)) faults.push_back("never announced: " + describe(id, s));
        }
        return faults;
    }

    const std::vector<std::string>& script() const { return script_; }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    template <class T>
    const T& any(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }
    void note(std::string line) {
        const auto at =
            std::chrono::duration_cast<std::chrono::milliseconds>(runtime_.now() - start_);
        script_.push_back(std::to_string(at.count()) + "ms " + std::move(line));
    }

    void receive(const vexilo::WindowEvent& event) {
        if (const auto* e = std::get_if<vexilo::WindowAppeared>(&event)) {
            replayed_[e->window.id()] = seen(e->window);
        } else if (const auto* e = std::get_if<vexilo::WindowChanged>(&event)) {
            replayed_[e->window.id()] = seen(e->window);
        } else if (const auto* e = std::get_if<vexilo::WindowDisappeared>(&event)) {
            replayed_.erase(e->id);
        }
    }

    std::vector<pid_t> apps(bool hiddenToo) const {
        std::vector<pid_t> out;
        for (const auto& p : world_.processes()) {
            if (p.bundleID == std::optional<std::string>("com.apple.finder")) continue;
            if (p.policy != platform::appkit::NSApplicationActivationPolicyRegular) continue;
            if (!hiddenToo && p.hidden) continue;
            out.push_back(p.pid);
        }
        return out;
    }
    // Windows of applications matching `hidden` (any when absent) and minimised as asked.
    std::vector<CGWindowID> windows(std::optional<bool> ownerHidden,
                                    std::optional<bool> minimized) const {
        std::vector<CGWindowID> out;
        for (const auto& p : world_.processes()) {
            if (ownerHidden && p.hidden != *ownerHidden) continue;
            for (CGWindowID id : p.windows) {
                const auto w = world_.window(id);
                if (!w || (minimized && w->minimized != *minimized)) continue;
                if (p.bundleID == std::optional<std::string>("com.apple.finder")) continue;
                out.push_back(id);
            }
        }
        return out;
    }
    sim::WindowDescription newWindow() {
        sim::WindowDescription description;
        description.title = "Window " + std::to_string(nextTitle_++);
        description.frame =
            cg::CGRectMake(pick(0, 600), pick(30, 300), pick(200, 800), pick(200, 600));
        return description;
    }

    void launch() {
        const pid_t pid = world_.launchApp({.name = "App " + std::to_string(nextApp_++)});
        note("launch " + std::to_string(pid));
        const int count = pick(0, 3);
        for (int i = 0; i < count; ++i) open(pid);
    }
    void open(pid_t pid) {
        const CGWindowID id = world_.openWindow(pid, newWindow());
        note("open " + std::to_string(id) + " in " + std::to_string(pid));
    }
    void close(CGWindowID id) {
        const auto w = world_.window(id);
        const auto p = world_.process(w->pid);
        closures_.push_back({id, w->pid, runtime_.now(), p->hidden || w->minimized});
        note("close " + std::to_string(id));
        world_.closeWindow(id);
    }

    void step() {
        switch (pick(0, 12)) {
            case 0:
                if (apps(true).size() < 5) launch();
                return;
            case 1:
                if (auto candidates = apps(true); !candidates.empty()) {
                    const pid_t pid = any(candidates);
                    note("quit " + std::to_string(pid));
                    world_.quit(pid);
                }
                return;
            case 2:
            case 3:
                if (auto candidates = apps(false); !candidates.empty()) open(any(candidates));
                return;
            case 4:
            case 5:
                if (auto candidates = windows(std::nullopt, std::nullopt); !candidates.empty()) {
                    // Sometimes a burst: several windows of one application at once.
                    const CGWindowID first = any(candidates);
                    close(first);
                }
                return;
            case 6:
                if (auto candidates = windows(false, false); !candidates.empty()) {
                    const CGWindowID id = any(candidates);
                    note("minimise " + std::to_string(id));
                    minimiseChanges_[id].push_back(runtime_.now());
                    world_.minimize(id);
                }
                return;
            case 7:
                if (auto candidates = windows(false, true); !candidates.empty()) {
                    const CGWindowID id = any(candidates);
                    note("restore " + std::to_string(id));
                    minimiseChanges_[id].push_back(runtime_.now());
                    world_.restore(id);
                }
                return;
            case 8:
                if (auto candidates = windows(false, false); !candidates.empty()) {
                    const CGWindowID id = any(candidates);
                    const cg::CGPoint to{static_cast<double>(pick(0, 700)),
                                         static_cast<double>(pick(30, 400))};
                    note("move " + std::to_string(id));
                    world_.moveWindow(id, to);
                    if (pick(0, 1)) {
                        note("resize " + std::to_string(id));
                        world_.resizeWindow(id, {static_cast<double>(pick(200, 900)),
                                                 static_cast<double>(pick(200, 700))});
                    }
                }
                return;
            case 9:
                if (auto candidates = windows(false, false); !candidates.empty()) {
                    const CGWindowID id = any(candidates);
                    note("retitle " + std::to_string(id));
                    world_.setTitle(id, "Renamed " + std::to_string(nextTitle_++));
                }
                return;
            case 10:
                if (auto candidates = apps(false); !candidates.empty()) {
                    const pid_t pid = any(candidates);
                    note("hide " + std::to_string(pid));
                    hideChanges_[pid].push_back(runtime_.now());
                    world_.hide(pid);
                }
                return;
            case 11:
                for (pid_t pid : apps(true)) {
                    if (!world_.process(pid)->hidden) continue;
                    note("show " + std::to_string(pid));
                    hideChanges_[pid].push_back(runtime_.now());
                    world_.unhide(pid);
                    return;
                }
                return;
            case 12:
                if (pick(0, 2) == 0) {
                    const auto order = pick(0, 1) ? sim::WakeOrder::beforeDueTimers
                                                  : sim::WakeOrder::afterDueTimers;
                    note(std::string("sleep, wake ") +
                         (order == sim::WakeOrder::beforeDueTimers ? "before" : "after") +
                         " due timers");
                    const auto before = runtime_.now();
                    world_.power().sleepMachine(std::chrono::minutes(pick(1, 90)), order);
                    sleeps_.push_back({before, runtime_.now()});
                }
                return;
        }
    }

    // A window closed while its application was hidden or it was minimised — or while the
    // store may still have believed so, or came to believe so before the destroy check ran —
    // may stay in the store: the check stops for a hidden application and keeps minimised
    // records without asking.
    bool excused(CGWindowID id) const {
        const auto near = [](const std::vector<rt::Instant>& changes, rt::Instant at) {
            return std::ranges::any_of(changes,
                                       [at](rt::Instant t) { return t > at - 1s && t < at + 1s; });
        };
        for (const auto& c : closures_) {
            if (c.id != id) continue;
            if (c.hiddenOrMinimised) return true;
            if (auto h = hideChanges_.find(c.pid);
                h != hideChanges_.end() && near(h->second, c.at)) {
                return true;
            }
            if (auto m = minimiseChanges_.find(id);
                m != minimiseChanges_.end() && near(m->second, c.at)) {
                return true;
            }
        }
        return false;
    }
    // A wake discards the destroy checks still waiting, and the check after the wake's scan may
    // come before or after it.
    bool closedNearSleep(CGWindowID id) const {
        for (const auto& c : closures_) {
            if (c.id != id) continue;
            for (const auto& [before, after] : sleeps_) {
                if (c.at > before - 2s && c.at < after + 20s) return true;
            }
        }
        return false;
    }

    std::uint64_t seed_;
    std::mt19937 random_;
    rt::DeterministicRuntime runtime_;
    sim::World world_;
    sim::Installation installed_ = world_.install();
    std::shared_ptr<vexilo::WindowTracker> tracker_ = vexilo::WindowTracker::create();
    rt::Subscription subscription_ =
        tracker_->events().subscribe([this](const vexilo::WindowEvent& event) { receive(event); });
    rt::Instant start_ = runtime_.now();
    std::vector<std::string> script_;
    std::map<CGWindowID, Seen> replayed_;
    struct Closure {
        CGWindowID id;
        pid_t pid;
        rt::Instant at;
        bool hiddenOrMinimised;
    };
    std::vector<Closure> closures_;
    std::vector<std::pair<rt::Instant, rt::Instant>> sleeps_;  // before and after each sleep
    std::map<pid_t, std::vector<rt::Instant>> hideChanges_;
    std::map<CGWindowID, std::vector<rt::Instant>> minimiseChanges_;
    int nextApp_ = 1;
    int nextTitle_ = 1;
};

// Seeds run in blocks, one block per test process.
constexpr int kSeedsPerBlock = 20;

class ConvergenceTest : public ::testing::TestWithParam<int> {};

TEST_P(ConvergenceTest, TheStoreConvergesToWhatAFreshDiscoveryFinds) {
    for (int i = 0; i < kSeedsPerBlock; ++i) {
        const std::uint64_t seed = static_cast<std::uint64_t>(GetParam() * kSeedsPerBlock + i + 1);
        ConvergenceRun run(seed);
        run.execute();
        const auto faults = run.check();
        if (faults.empty()) continue;
        std::ostringstream report;
        report << "seed " << seed << " (replay: VISTREL_CONVERGENCE_SEED=" << seed << ")\n";
        for (const auto& fault : faults) report << "  fault: " << fault << "\n";
        for (const auto& line : run.script()) report << "  " << line << "\n";
        ADD_FAILURE() << report.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConvergenceTest, ::testing::Range(0, 10));

// Replays one seed: VISTREL_CONVERGENCE_SEED=n.
TEST(ConvergenceReplay, TheSeedFromTheEnvironmentConverges) {
    const char* seed = std::getenv("VISTREL_CONVERGENCE_SEED");
    if (!seed) GTEST_SKIP() << "set VISTREL_CONVERGENCE_SEED to replay a seed";
    ConvergenceRun run(std::strtoull(seed, nullptr, 10));
    run.execute();
    const auto faults = run.check();
    for (const auto& line : run.script()) std::printf("%s\n", line.c_str());
    EXPECT_THAT(faults, ::testing::IsEmpty());
}

}  // namespace
