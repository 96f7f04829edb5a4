// The kernel of the simulated machine: what every area shares. It holds the one lock that guards
// the whole machine, the window table and the journal of platform calls. An area (sim/<area>/)
// holds the Kernel, keeps its own state guarded by the kernel's lock, takes that lock for every
// read and write of it, and releases it before it pays time or calls into the system.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>

#include "sim/Journal.h"
#include "sim/Records.h"

namespace platform::appkit {
class WindowContent;
}

namespace sim {

// What lies under a point of the machine's one window stack.
struct StackHit {
    enum class Kind {
        none,        // the desktop
        own,         // one of the application's own windows (NSWindow, NSPanel)
        ownProcess,  // a window of the World's table owned by the application's own process
        other,       // another application's window
    };
    Kind kind = Kind::none;
    platform::cg::CGWindowID window = 0;
    pid_t pid = 0;                 // the window's application (other, ownProcess)
    platform::cg::CGRect frame{};  // global, origin at the top left of the main display
    std::weak_ptr<platform::appkit::WindowContent> content;  // own
};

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

    // The topmost window under `global` that takes the pointer: higher levels first; within a
    // level the application's own windows over the others, each kind in its own order. The
    // lock is held.
    virtual StackHit hitTestLocked(platform::cg::CGPoint global) const = 0;
    // The main display's height in points, for the flip between coordinate systems (Flip.h).
    // The lock is held.
    virtual double mainDisplayHeightLocked() const = 0;
    // The running process `pid`, or null; the lock is held.
    virtual ProcessState* processStateLocked(pid_t pid) = 0;
    // Makes `pid` the frontmost application (announcing it); the lock is not held.
    virtual void activateApplication(pid_t pid) = 0;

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
    virtual ~Kernel() = default;

    mutable std::mutex mutex_;
    std::map<platform::cg::CGWindowID, WindowState> windows_;  // guarded by mutex_

  private:
    JournalStore journal_;  // guarded by mutex_
};

}  // namespace sim
