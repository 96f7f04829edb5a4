// The deterministic runtime for tests and the default demo: every executor is a lane of one
// single-threaded scheduler on a ManualClock. Nothing runs on its own; the driving thread (the
// test body, the demo's main) runs jobs and moves virtual time:
//
//   runUntilIdle()   runs every job that is due now, and the jobs those post for now; time
//                    stands still (except for blockFor() inside jobs).
//   advance(d)       moves time forward by d, jumping from deadline to deadline and running
//                    each job when its deadline comes; time then stands at start + d.
//   runUntil(f, d)   like advance(d), but stops as soon as f() holds (checked after each job).
//   runBlocking(t)   spawns t on the shared executor and runs until it finished; aborts when it
//                    cannot finish within the limit of virtual time.
//
// Jobs run in the order of their deadlines and, for equal deadlines, of their scheduling; a job
// that calls blockFor(cost) moves the clock while it runs, and the timers and jobs that fell
// due meanwhile run after it, in deadline order. With a seed, the scheduler instead picks at
// random (reproducibly) among the lanes with a due job, each serial lane keeping its order. A
// held lane runs nothing until released (a queue stuck in a long call). Posting from any thread
// but the one that created the runtime aborts: no component can hide a thread from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"

namespace platform::runtime {

class DeterministicRuntime final : public Runtime {
  public:
    struct Options {
        std::optional<std::uint64_t> seed;
        Instant start = ManualClock::defaultStart();
        Date startDate = ManualClock::defaultStartDate();
    };
    static constexpr Duration defaultLimit = std::chrono::hours(1);

    // Creates and installs the runtime and its clock; the destructor drops what is still
    // queued (releasing the tasks waiting on it) and uninstalls both.
    DeterministicRuntime();
    explicit DeterministicRuntime(Options options);
    ~DeterministicRuntime() override;

    ManualClock& clock();
    Instant now() const;

    std::size_t runUntilIdle();
    void advance(Duration duration);
    void advanceTo(Instant instant);
    bool runUntil(const std::function<bool()>& done, Duration limit = defaultLimit);

    template <class T>
    detail::Stored<T> runBlocking(Task<T> task, Duration limit = defaultLimit) {
        return finish(spawn(globalExecutor(), std::move(task)), limit);
    }
    // Runs the task made by `body()`; `body` lives as long as the task (see spawnFn).
    template <class F>
    requires std::is_invocable_v<F&>
    auto runBlocking(F body, Duration limit = defaultLimit) {
        return finish(spawnFn(globalExecutor(), std::move(body)), limit);
    }

    void hold(const Executor& executor);
    void release(const Executor& executor);

    // Called after each job of the main lane with the CPU time (this thread's clock) it took;
    // none (as it starts) reads no clock. Replaces the observer set before.
    using MainJobObserver = std::function<void(std::chrono::nanoseconds cpu)>;
    void observeMainJobs(MainJobObserver observer);

    // Jobs queued in all lanes, held and future ones included.
    std::size_t queuedJobs() const;
    // The earliest deadline among lanes that are not held.
    std::optional<Instant> nextDeadline() const;

    bool isMainThread() const override;
    std::shared_ptr<detail::Lane> mainLane() override;
    std::shared_ptr<detail::Lane> globalLane() override;
    std::shared_ptr<detail::Lane> makeSerialLane(const std::string& label, QoS qos) override;

    struct Impl;

  private:
    template <class T>
    detail::Stored<T> finish(const JoinHandle<T>& handle, Duration limit) {
        if (!runUntil([&] { return handle.isFinished(); }, limit)) failBlocking(limit);
        return handle.takeFinished();  // the handle is runBlocking's own
    }
    [[noreturn]] void failBlocking(Duration limit) const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::runtime
