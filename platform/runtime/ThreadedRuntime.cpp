#include "platform/runtime/ThreadedRuntime.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/MainQueueIdle.h"

namespace platform::runtime {

namespace {

using Key = std::pair<std::int64_t, std::uint64_t>;  // deadline in nanoseconds, then order

void nameThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::int64_t realNanos() { return RealClock::shared().now().time_since_epoch().count(); }

// Threads that take jobs from one queue. The pool starts `minThreads` and grows up to
// `maxThreads` while more jobs wait than threads are idle. `onIdle`, when given, runs on the
// pool thread each time a job leaves the queue empty (the main queue's before-waiting moment).
class ThreadPool {
  public:
    ThreadPool(std::string name, unsigned minThreads, unsigned maxThreads,
               std::function<void()> onIdle = {})
        : name_(std::move(name)),
          maxThreads_(std::max(minThreads, maxThreads)),
          onIdle_(std::move(onIdle)) {
        std::lock_guard lock(mutex_);
        for (unsigned i = 0; i < minThreads; ++i) spawnLocked();
    }
    ~ThreadPool() { stop(); }
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // After stop() the job is dropped (destroyed on the caller's thread, outside the lock).
    void submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            jobs_.push_back(std::move(job));
            if (jobs_.size() > idle_ && threads_.size() < maxThreads_) spawnLocked();
        }
        available_.notify_one();
    }

    // Lets running jobs end, joins the threads and hands back the jobs that never started.
    std::deque<Job> stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        available_.notify_all();
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
        std::lock_guard lock(mutex_);
        return std::move(jobs_);
    }

  private:
    void spawnLocked() {
        threads_.emplace_back([this, name = name_ + "-" + std::to_string(threads_.size())] {
            nameThread(name);
            loop();
        });
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_) return;
            if (jobs_.empty()) {
                ++idle_;
                available_.wait(lock);
                --idle_;
                continue;
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // its captures go before the lock is taken again
            lock.lock();
            if (onIdle_ && jobs_.empty() && !stopping_) {
                lock.unlock();
                onIdle_();
                lock.lock();
            }
        }
    }

    const std::string name_;
    const unsigned maxThreads_;
    const std::function<void()> onIdle_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Job> jobs_;              // guarded by mutex_, like the three below
    std::vector<std::thread> threads_;  // grows only before stopping_
    unsigned idle_ = 0;
    bool stopping_ = false;
};

struct TimerEntry {
    std::shared_ptr<detail::Lane> lane;
    Job job;
};

struct TimerCore {
    std::mutex mutex;
    std::map<Key, TimerEntry> entries;  // guarded by mutex, like the two below
    std::uint64_t nextSequence = 0;
    bool stopping = false;
    int eventFd = -1;

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
    }

    void unlink(Key key) {
        std::map<Key, TimerEntry>::node_type node;  // destroyed after the lock
        std::lock_guard lock(mutex);
        node = entries.extract(key);
    }
};

// One thread that sleeps on a timerfd of CLOCK_BOOTTIME, armed with the earliest absolute
// deadline, and hands each job to its lane when the deadline has come. An eventfd wakes it when
// an earlier deadline arrives or the runtime stops, so no deadline is missed.
class TimerThread {
  public:
    TimerThread() : core_(std::make_shared<TimerCore>()) {
        timerFd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        core_->eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (timerFd_ < 0 || core_->eventFd < 0)
            detail::fatal("cannot create the timer thread's fds");
        thread_ = std::thread([this] { loop(); });
    }
    ~TimerThread() {
        stop();
        close(timerFd_);
        close(core_->eventFd);
    }
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    WorkItem schedule(Instant deadline, std::shared_ptr<detail::Lane> lane, Job job) {
        auto [item, wrapped] = WorkItem::wrap(std::move(job));
        const std::int64_t due = deadline.time_since_epoch().count();
        if (due <= realNanos()) {
            lane->post(std::move(wrapped));
            return item;
        }
        Key key;
        bool earliest = false;
        {
            std::lock_guard lock(core_->mutex);
            if (core_->stopping) return item;  // the job is dropped with `wrapped`
            key = Key{due, core_->nextSequence++};
            core_->entries.emplace(key, TimerEntry{std::move(lane), std::move(wrapped)});
            earliest = core_->entries.begin()->first == key;
        }
        item.setUnlink([weak = std::weak_ptr<TimerCore>(core_), key] {
            if (auto core = weak.lock()) core->unlink(key);
        });
        if (earliest) core_->wake();
        return item;
    }

    std::vector<Job> stop() {
        {
            std::lock_guard lock(core_->mutex);
            core_->stopping = true;
        }
        core_->wake();
        if (thread_.joinable()) thread_.join();
        std::vector<Job> left;
        std::lock_guard lock(core_->mutex);
        for (auto& [key, entry] : core_->entries) left.push_back(std::move(entry.job));
        core_->entries.clear();
        return left;
    }

  private:
    void loop() {
        nameThread("timer");
        for (;;) {
            {
                std::lock_guard lock(core_->mutex);
                if (core_->stopping) return;
                arm(core_->entries.empty()
                        ? 0
                        : std::max<std::int64_t>(core_->entries.begin()->first.first, 1));
            }
            pollfd fds[2] = {{timerFd_, POLLIN, 0}, {core_->eventFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                detail::fatal("poll on the timer fds failed");
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t got = read(timerFd_, &count, sizeof count);
            got = read(core_->eventFd, &count, sizeof count);
            std::vector<TimerEntry> due;
            {
                std::lock_guard lock(core_->mutex);
                const std::int64_t current = realNanos();
                while (!core_->entries.empty() && core_->entries.begin()->first.first <= current) {
                    due.push_back(std::move(core_->entries.begin()->second));
                    core_->entries.erase(core_->entries.begin());
                }
            }
            for (auto& entry : due) entry.lane->post(std::move(entry.job));
        }
    }

    // An absolute deadline on CLOCK_BOOTTIME; 0 disarms.
    void arm(std::int64_t deadline) const {
        itimerspec when{};
        when.it_value.tv_sec = deadline / 1'000'000'000;
        when.it_value.tv_nsec = deadline % 1'000'000'000;
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
    }

    std::shared_ptr<TimerCore> core_;
    int timerFd_ = -1;
    std::thread thread_;
};

}  // namespace

class StrandLane;

struct ThreadedRuntime::Impl {
    explicit Impl(const Options& options)
        : globalPool("global", workerCount(options), workerCount(options)),
          serialPool("serial", 0, std::max(1u, options.maxSerial)) {}

    static unsigned workerCount(const Options& options) {
        if (options.workers > 0) return options.workers;
        return std::max(2u, std::thread::hardware_concurrency());
    }

    std::atomic<bool> closed{false};  // set at shutdown: every post is dropped from then on
    ThreadPool mainPool{"main", 1, 1, [this] { mainWentIdle(); }};
    ThreadPool globalPool;
    ThreadPool serialPool;
    TimerThread timers;
    std::shared_ptr<detail::Lane> main;
    std::shared_ptr<detail::Lane> global;
    std::mutex strandsMutex;
    std::vector<std::weak_ptr<StrandLane>> strands;  // guarded by strandsMutex
    bool shutDown = false;

    void mainWentIdle() {
        detail::Lane::Scope scope(main.get());
        detail::mainQueueWentIdle();
    }
};

namespace {

// The main queue and the shared executor: their pool's own queue is the lane's queue.
class PoolLane final : public detail::Lane, public std::enable_shared_from_this<PoolLane> {
  public:
    PoolLane(ThreadedRuntime::Impl& impl, ThreadPool& pool) : impl_(impl), pool_(pool) {}

    void post(Job job) override {
        if (impl_.closed.load()) return;
        pool_.submit([this, job = std::move(job)]() mutable {
            detail::Lane::Scope scope(this);
            job();
        });
    }
    WorkItem postAt(Instant deadline, Job job) override {
        return impl_.timers.schedule(deadline, shared_from_this(), std::move(job));
    }

  private:
    ThreadedRuntime::Impl& impl_;
    ThreadPool& pool_;
};

}  // namespace

// A serial queue on the serial pool: at most one pool thread drains it at a time.
class StrandLane final : public detail::Lane, public std::enable_shared_from_this<StrandLane> {
  public:
    explicit StrandLane(ThreadedRuntime::Impl& impl) : impl_(impl) {}

    void post(Job job) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_ || impl_.closed.load()) return;
            jobs_.push_back(std::move(job));
            if (scheduled_) return;
            scheduled_ = true;
        }
        schedule();
    }
    WorkItem postAt(Instant deadline, Job job) override {
        return impl_.timers.schedule(deadline, shared_from_this(), std::move(job));
    }

    std::deque<Job> close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        return std::move(jobs_);
    }

  private:
    void schedule() {
        impl_.serialPool.submit([self = shared_from_this()] { self->drain(); });
    }

    // Runs a batch, then yields the pool thread to other queues when more is waiting.
    void drain() {
        for (int i = 0; i < 64; ++i) {
            Job job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    scheduled_ = false;
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            detail::Lane::Scope scope(this);
            job();
        }
        schedule();
    }

    ThreadedRuntime::Impl& impl_;
    std::mutex mutex_;
    std::deque<Job> jobs_;    // guarded by mutex_, like the two below
    bool scheduled_ = false;  // a drain is submitted or running
    bool closed_ = false;
};

ThreadedRuntime::ThreadedRuntime() : ThreadedRuntime(Options()) {}

ThreadedRuntime::ThreadedRuntime(Options options) : impl_(std::make_unique<Impl>(options)) {
    impl_->main = std::make_shared<PoolLane>(*impl_, impl_->mainPool);
    impl_->global = std::make_shared<PoolLane>(*impl_, impl_->globalPool);
    install(nullptr);
}

ThreadedRuntime::~ThreadedRuntime() { shutdown(); }

void ThreadedRuntime::shutdown() {
    if (impl_->shutDown) return;
    if (detail::Lane::current()) detail::fatal("a runtime cannot be shut down from its own job");
    impl_->shutDown = true;
    beginShutdown();
    impl_->closed.store(true);
    std::vector<Job> left = impl_->timers.stop();
    for (ThreadPool* pool : {&impl_->mainPool, &impl_->globalPool, &impl_->serialPool}) {
        for (auto& job : pool->stop()) left.push_back(std::move(job));
    }
    std::vector<std::shared_ptr<StrandLane>> strands;
    {
        std::lock_guard lock(impl_->strandsMutex);
        for (const auto& weak : impl_->strands) {
            if (auto strand = weak.lock()) strands.push_back(std::move(strand));
        }
    }
    for (const auto& strand : strands) {
        for (auto& job : strand->close()) left.push_back(std::move(job));
    }
    left.clear();  // every thread has ended; posts made while these go are dropped
    uninstall();
}

bool ThreadedRuntime::isMainThread() const { return detail::Lane::current() == impl_->main.get(); }

std::shared_ptr<detail::Lane> ThreadedRuntime::mainLane() { return impl_->main; }

std::shared_ptr<detail::Lane> ThreadedRuntime::globalLane() { return impl_->global; }

std::shared_ptr<detail::Lane> ThreadedRuntime::makeSerialLane(const std::string&, QoS) {
    auto strand = std::make_shared<StrandLane>(*impl_);
    std::lock_guard lock(impl_->strandsMutex);
    std::erase_if(impl_->strands, [](const auto& weak) { return weak.expired(); });
    impl_->strands.push_back(strand);
    return strand;
}

}  // namespace platform::runtime
