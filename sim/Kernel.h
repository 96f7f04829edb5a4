// The kernel of the simulated machine: what every area shares. It holds the one lock that guards
// the whole machine and the journal of platform calls. An area (sim/<area>/) holds the Kernel,
// keeps its own state guarded by the kernel's lock, takes that lock for every read and write of
// it, and releases it before it pays time or calls into the system.
#pragma once

#include <mutex>

#include "sim/Journal.h"

namespace sim {

class Kernel {
  public:
    Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // The machine's lock.
    [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

    // Journals one platform call; the lock is held.
    void record(JournalEntry entry) { journal_.record(std::move(entry)); }

    // The journal of platform calls, oldest first (sim/Journal.h).
    Journal journal() const {
        std::lock_guard lock(mutex_);
        return journal_.read();
    }
    void clearJournal() {
        std::lock_guard lock(mutex_);
        journal_.clear();
    }
    void setJournalEnabled(bool enabled) {
        std::lock_guard lock(mutex_);
        journal_.setEnabled(enabled);
    }

  protected:
    ~Kernel() = default;

    mutable std::mutex mutex_;

  private:
    JournalStore journal_;  // guarded by mutex_
};

}  // namespace sim
