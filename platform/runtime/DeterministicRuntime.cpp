#include "platform/runtime/DeterministicRuntime.h"

#include <time.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/MainQueueIdle.h"

namespace platform::runtime {

namespace {

// A job's place: its deadline (nanoseconds on the continuous clock), then the order in which
// it was scheduled, over all lanes.
using Key = std::pair<std::int64_t, std::uint64_t>;

// What a lane needs from its runtime; a lane may outlive the runtime inside a queue handle.
struct Shared {
    std::thread::id owner = std::this_thread::get_id();
    std::shared_ptr<ManualClock> clock;
    std::uint64_t nextSequence = 0;
    bool closed = false;  // the runtime is dropping its jobs or gone: posts are dropped
};

class DetLane final : public detail::Lane, public std::enable_shared_from_this<DetLane> {
  public:
    DetLane(std::shared_ptr<Shared> shared, std::string label, bool concurrent)
        : label(std::move(label)), concurrent(concurrent), shared_(std::move(shared)) {}

    void post(Job job) override { insert(std::nullopt, std::move(job)); }

    WorkItem postAt(Instant deadline, Job job) override {
        auto [item, wrapped] = WorkItem::wrap(std::move(job));
        const std::optional<Key> key = insert(deadline, std::move(wrapped));
        if (key) {
            item.setUnlink([weak = weak_from_this(), key = *key]() {
                if (auto lane = weak.lock()) lane->unlink(key);
            });
        }
        return item;
    }

    const std::string label;
    const bool concurrent;
    bool held = false;
    std::map<Key, Job> jobs;

  private:
    void checkThread(const char* what) const {
        if (std::this_thread::get_id() != shared_->owner) {
            detail::fatal(std::string(what) + " queue '" + label +
                          "' from a thread the deterministic runtime does not know; every "
                          "job must be posted from the thread that drives it");
        }
    }

    // An async job's deadline is the moment it is posted; a delayed job keeps its deadline
    // also when it has passed, so that it still runs before the jobs with later ones.
    std::optional<Key> insert(std::optional<Instant> deadline, Job job) {
        checkThread("a job was posted to");
        if (shared_->closed) return std::nullopt;  // dropped here, with its captures
        const Instant due = deadline.value_or(shared_->clock->now());
        const Key key{due.time_since_epoch().count(), shared_->nextSequence++};
        jobs.emplace(key, std::move(job));
        return key;
    }

    void unlink(Key key) {
        checkThread("a work item was cancelled on");
        auto node = jobs.extract(key);  // destroyed here, after the map is consistent again
    }

    std::shared_ptr<Shared> shared_;
};

std::chrono::nanoseconds threadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

struct DeterministicRuntime::Impl {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::shared_ptr<ManualClock> clock;
    std::vector<std::shared_ptr<DetLane>> lanes;  // in creation order
    std::shared_ptr<DetLane> main;
    std::shared_ptr<DetLane> global;
    std::optional<std::mt19937_64> random;
    bool running = false;
    DeterministicRuntime::MainJobObserver mainJobObserver;

    void checkThread() const {
        if (std::this_thread::get_id() != shared->owner) {
            detail::fatal(
                "the deterministic runtime was used from a thread other than the one "
                "that created it");
        }
    }

    struct Pick {
        DetLane* lane;
        Key key;
    };

    std::int64_t nowNanos() const { return clock->now().time_since_epoch().count(); }

    std::optional<Pick> pickReady() {
        const std::int64_t current = nowNanos();
        if (!random) {
            std::optional<Pick> best;
            for (const auto& lane : lanes) {
                if (lane->held || lane->jobs.empty()) continue;
                const Key& key = lane->jobs.begin()->first;
                if (key.first <= current && (!best || key < best->key))
                    best = Pick{lane.get(), key};
            }
            return best;
        }
        // A serial lane offers its first job; the shared executor offers its first few, so
        // that its jobs may also overtake one another.
        constexpr std::size_t concurrentChoices = 16;
        std::vector<Pick> candidates;
        for (const auto& lane : lanes) {
            if (lane->held) continue;
            for (const auto& [key, job] : lane->jobs) {
                if (key.first > current) break;
                candidates.push_back(Pick{lane.get(), key});
                if (!lane->concurrent || candidates.size() >= concurrentChoices) break;
            }
        }
        if (candidates.empty()) return std::nullopt;
        return candidates[(*random)() % candidates.size()];
    }

    bool runOne() {
        const std::optional<Pick> pick = pickReady();
        if (!pick) return false;
        auto node = pick->lane->jobs.extract(pick->key);
        detail::Lane::Scope scope(pick->lane);
        if (pick->lane == main.get() && mainJobObserver) {
            const auto start = threadCpuTime();
            node.mapped()();
            mainJobObserver(threadCpuTime() - start);
        } else {
            node.mapped()();
        }
        if (pick->lane == main.get() && !mainHasDueJob()) detail::mainQueueWentIdle();
        return true;
    }

    // Whether the main lane has a job due now (it is busy); a held main lane counts as idle.
    bool mainHasDueJob() const {
        return !main->held && !main->jobs.empty() && main->jobs.begin()->first.first <= nowNanos();
    }

    std::size_t drainReady() {
        std::size_t count = 0;
        while (runOne()) {
            if (++count > 10'000'000) {
                detail::fatal(
                    "more than ten million jobs ran at one instant: a job keeps "
                    "posting itself without a delay");
            }
        }
        return count;
    }

    std::optional<Instant> nextDeadline() const {
        std::optional<std::int64_t> earliest;
        for (const auto& lane : lanes) {
            if (lane->held || lane->jobs.empty()) continue;
            const std::int64_t due = lane->jobs.begin()->first.first;
            if (!earliest || due < *earliest) earliest = due;
        }
        if (!earliest) return std::nullopt;
        return Instant(Duration(*earliest));
    }

    // Runs jobs and jumps through time up to `target`, stopping early when `done` holds.
    bool runTo(Instant target, const std::function<bool()>* done) {
        for (;;) {
            if (done && (*done)()) return true;
            if (runOne()) continue;
            const std::optional<Instant> next = nextDeadline();
            if (!next || *next > target) break;
            clock->advanceTo(*next);
        }
        clock->advanceTo(target);
        return done && (*done)();
    }

    DetLane& laneOf(const Executor& executor) {
        auto* lane = dynamic_cast<DetLane*>(executor.lane().get());
        if (!lane) detail::fatal("hold/release of a queue that belongs to another runtime");
        return *lane;
    }

    std::shared_ptr<DetLane> makeLane(std::string label, bool concurrent) {
        auto lane = std::make_shared<DetLane>(shared, std::move(label), concurrent);
        lanes.push_back(lane);
        return lane;
    }
};

namespace {

// Refuses to run the scheduler from inside one of its own jobs.
class RunningGuard {
  public:
    explicit RunningGuard(DeterministicRuntime::Impl& impl) : running_(impl.running) {
        impl.checkThread();
        if (running_) detail::fatal("the deterministic scheduler was driven from inside a job");
        running_ = true;
    }
    ~RunningGuard() { running_ = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

  private:
    bool& running_;
};

}  // namespace

DeterministicRuntime::DeterministicRuntime() : DeterministicRuntime(Options()) {}

DeterministicRuntime::DeterministicRuntime(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->clock = std::make_shared<ManualClock>(options.start, options.startDate);
    impl_->shared->clock = impl_->clock;
    if (options.seed) impl_->random.emplace(*options.seed);
    impl_->main = impl_->makeLane("main", false);
    impl_->global = impl_->makeLane("global", true);
    install(impl_->clock);
}

DeterministicRuntime::~DeterministicRuntime() {
    beginShutdown();
    impl_->shared->closed = true;
    // Dropping a job may release a task whose frames cancel other items or post again (those
    // posts are dropped at once), so take everything out before destroying any of it.
    for (;;) {
        std::vector<Job> doomed;
        for (const auto& lane : impl_->lanes) {
            for (auto& [key, job] : lane->jobs) doomed.push_back(std::move(job));
            lane->jobs.clear();
        }
        if (doomed.empty()) break;
    }
    uninstall();
}

ManualClock& DeterministicRuntime::clock() { return *impl_->clock; }

Instant DeterministicRuntime::now() const { return impl_->clock->now(); }

std::size_t DeterministicRuntime::runUntilIdle() {
    RunningGuard guard(*impl_);
    return impl_->drainReady();
}

void DeterministicRuntime::advance(Duration duration) { advanceTo(now() + duration); }

void DeterministicRuntime::advanceTo(Instant instant) {
    RunningGuard guard(*impl_);
    impl_->runTo(instant, nullptr);
}

bool DeterministicRuntime::runUntil(const std::function<bool()>& done, Duration limit) {
    RunningGuard guard(*impl_);
    return impl_->runTo(now() + limit, &done);
}

void DeterministicRuntime::failBlocking(Duration limit) const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    detail::fatal("runBlocking: the task did not finish within " + std::to_string(seconds) +
                  " s of virtual time (" + std::to_string(queuedJobs()) +
                  " jobs still queued); it waits for something that does not happen");
}

void DeterministicRuntime::observeMainJobs(MainJobObserver observer) {
    impl_->mainJobObserver = std::move(observer);
}

void DeterministicRuntime::hold(const Executor& executor) { impl_->laneOf(executor).held = true; }

void DeterministicRuntime::release(const Executor& executor) {
    impl_->laneOf(executor).held = false;
}

std::size_t DeterministicRuntime::queuedJobs() const {
    std::size_t count = 0;
    for (const auto& lane : impl_->lanes) count += lane->jobs.size();
    return count;
}

std::optional<Instant> DeterministicRuntime::nextDeadline() const { return impl_->nextDeadline(); }

bool DeterministicRuntime::isMainThread() const {
    if (std::this_thread::get_id() != impl_->shared->owner) return false;
    const detail::Lane* current = detail::Lane::current();
    return current == nullptr || current == impl_->main.get();
}

std::shared_ptr<detail::Lane> DeterministicRuntime::mainLane() { return impl_->main; }

std::shared_ptr<detail::Lane> DeterministicRuntime::globalLane() { return impl_->global; }

std::shared_ptr<detail::Lane> DeterministicRuntime::makeSerialLane(const std::string& label, QoS) {
    impl_->checkThread();
    // Lanes that no queue refers to any more and that hold no job are forgotten.
    std::erase_if(impl_->lanes, [&](const std::shared_ptr<DetLane>& lane) {
        return lane != impl_->main && lane != impl_->global && lane.use_count() == 1 &&
               lane->jobs.empty();
    });
    return impl_->makeLane(label, false);
}

}  // namespace platform::runtime
