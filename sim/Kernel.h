// The kernel of the simulated machine: what every area shares. It holds the one lock that guards
// the whole machine, the window table and the journal of platform calls. An area (sim/<area>/)
// holds the Kernel, keeps its own state guarded by the kernel's lock, takes that lock for every
// read and write of it, and releases it before it pays time or calls into the system.
#pragma once

#include <map>
#include <mutex>

#include "sim/Journal.h"
#include "sim/Records.h"

namespace sim {

class Kernel {
  public:
    Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // The machine's lock.
    [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

    // The window of that number, or null; the lock is held.
    WindowState* findWindow(platform::cg::CGWindowID id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    const WindowState* findWindow(platform::cg::CGWindowID id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }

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
    std::map<platform::cg::CGWindowID, WindowState> windows_;  // guarded by mutex_

  private:
    JournalStore journal_;  // guarded by mutex_
};

}  // namespace sim
