// The kernel of the simulated machine: what every area shares. It holds the one lock that guards
// the whole machine, the processes with their accessibility objects, the window table (other
// applications' windows and the application's own) and the one stacking order, the displays, the
// journal of platform calls and the announcements a change makes. An area (sim/<area>/) holds the
// Kernel, keeps its own state guarded by the kernel's lock, takes that lock for every read and
// write of it, and releases it before it pays time or calls into the system. The kernel's verbs
// (launching, quitting, opening and changing windows, the process faults) are the machine's own;
// every other verb is an area's.
//
// The lock is the kernel's alone: lock() and ChangeLock are the only ways to hold it. Under it an
// area reads the kernel through const views (processLocked, windowLocked, …) and changes it only
// through the named verbs below, so that every change of a process or window is one the kernel
// knows of (and announces where the platform would).
//
// Accessibility objects are numbered per process from 1 (a window, then its close, minimise and
// zoom buttons), so that an element made from a small object id (a remote token) can name them;
// the application element and the system-wide element use the reserved ids of AXUIElement.
//
// The one stack holds every window, front to back by level (higher first): within a level the
// application's own windows lie over the others, and among each kind the one raised last is in
// front. The window list, the hit test, the desktop picture and the shareable content read it.
//
// The one hit test (hitTestLocked) answers what lies under a point, in the order the desktop
// picture draws: the stack as a person sees it (visibleStackLocked), with the Stage Manager strip,
// while it shows, above every window of the normal level and below every window of a higher one
// (the floating panels, the menus, the application's panel). The input dispatcher, the
// accessibility element-at-position and the routing to the application's own windows all ask it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/WindowServerConnection.h"
#include "sim/Announcement.h"
#include "sim/Journal.h"
#include "sim/Records.h"

namespace sim {

// What lies under a point of the machine's one window stack.
struct StackHit {
    enum class Kind {
        none,        // the desktop
        own,         // one of the application's own windows (NSWindow, NSPanel)
        ownProcess,  // a window of the World's table owned by the application's own process
        other,       // another application's window
        tile,        // a tile of the Stage Manager strip
    };
    Kind kind = Kind::none;
    platform::cg::CGWindowID window = 0;  // own, ownProcess, other
    pid_t pid = 0;  // the window's application (other, ownProcess); the window manager (tile)
    platform::cg::CGRect frame{};  // global, origin at the top left of the main display
    std::weak_ptr<platform::appkit::WindowContent> content;  // own
    std::uint64_t element = 0;  // tile: its accessibility object in the window manager
};

// The Stage Manager strip lies above every window of this level or lower and below every window
// of a higher level.
inline constexpr std::int32_t kStripAboveLevel = 0;

// One of the application's own windows (NSWindow, NSPanel) as the window server holds it.
struct OwnWindow {
    CGWindowID number = 0;
    platform::appkit::WindowServerState state;
    std::weak_ptr<platform::appkit::WindowContent> content;
    std::uint64_t raised = 0;  // larger: raised later
};

class Kernel {
  public:
    // What an accessibility object of a process is.
    enum class ObjectKind { window, closeButton, minimizeButton, zoomButton, element };
    struct UiObject {
        ObjectKind kind;
        CGWindowID window;
    };
    class ChangeLock;

    Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Processes. launchApp answers 0 when the requested pid is taken or was used before.
    pid_t launchApp(const AppDescription& request);
    void quit(pid_t pid);  // the process and its windows end; its registrations are dropped
    void hide(pid_t pid);
    void unhide(pid_t pid);
    void setActivationPolicy(pid_t pid, NSApplicationActivationPolicy policy);
    void activate(pid_t pid);  // the frontmost application

    // Windows. openWindow answers kCGNullWindowID when the process does not run or the
    // requested window number is taken or was used before. New windows open in front.
    CGWindowID openWindow(pid_t pid, const WindowDescription& request);
    void closeWindow(CGWindowID id);
    void minimize(CGWindowID id);
    void restore(CGWindowID id);
    void moveWindow(CGWindowID id, CGPoint position);
    void resizeWindow(CGWindowID id, CGSize size);
    void setTitle(CGWindowID id, std::optional<std::string> title);
    // Brings the window to the front of its application and makes it main (un-minimising it).
    void raise(CGWindowID id);
    // The application's own windows (windowserver/OwnWindows.h), in the one stack with every other
    // window.
    CGWindowID addOwnWindow(std::weak_ptr<platform::appkit::WindowContent> content);
    void updateOwnWindow(CGWindowID number, const platform::appkit::WindowServerState& state,
                         bool raise);
    void removeOwnWindow(CGWindowID number);
    void clearOwnWindows();
    std::optional<OwnWindow> ownWindow(CGWindowID number) const;
    std::vector<OwnWindow> ownWindows() const;  // front to back

    // Faults. A hung application costs each call on it its messaging time-out and answers
    // kAXErrorCannotComplete; with latency each call costs that much (a latency of at least the
    // time-out behaves as a hang).
    void hang(pid_t pid);
    void resume(pid_t pid);
    void setLatency(pid_t pid, Duration latency);

    // Reading the machine.
    std::optional<ProcessState> process(pid_t pid) const;
    std::vector<ProcessState> processes() const;  // in launch order
    std::optional<WindowState> window(CGWindowID id) const;
    std::optional<pid_t> frontmost() const;
    // Fresh handles, as the accessibility interface would hand out (null when there is no such
    // window or button).
    AXUIElementRef windowElement(CGWindowID id) const;
    AXUIElementRef closeButtonElement(CGWindowID id) const;
    AXUIElementRef minimizeButtonElement(CGWindowID id) const;
    AXUIElementRef zoomButtonElement(CGWindowID id) const;
    std::vector<Registration> registrations(pid_t pid) const;

    // The application the machine stands for: its own windows are listed as this process's.
    void setOwnApplication(pid_t pid);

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

    // -- The areas' interface. --

    // The machine's lock, the only way to hold it besides a ChangeLock.
    [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    // Whether the kernel still exists, for work that may outlive it.
    std::weak_ptr<void> aliveToken() const { return alive_; }

    // The lock is held for everything below (ChangeLock is the lock of a change that announces).
    // Readers hand out views that stay valid until the lock is released or the thing changes.
    void record(JournalEntry entry) { journal_.record(std::move(entry)); }
    // Journals the entry `make()` makes, made only while the journal is on, for the calls that a
    // crowded desktop asks millions of times: their entries' strings then cost nothing.
    template <class Make>
    void recordMade(Make&& make) {
        if (journal_.enabled()) journal_.record(make());
    }
    const ProcessState* processLocked(pid_t pid) const;
    // What an accessibility object of a running process names; none when it is gone.
    std::optional<UiObject> objectLocked(pid_t pid, std::uint64_t objectID) const;
    const std::vector<pid_t>& launchOrderLocked() const { return launchOrder_; }
    // Stamps of change, for what an area keeps made from the kernel's state: a window's
    // `revision` is new after every verb that may change that window; this one is new after an
    // application is launched, hidden, shown or quit. Both come from one counter.
    std::uint64_t applicationsRevisionLocked() const { return applicationsRevision_; }
    // What an answer made from the whole stack was made at: the last stamp of change handed
    // out, the stamp of which Spaces show (onScreenRevisionLocked) and the stack itself. While
    // all three hold, every window of the table reads and shows as it did, so such an answer can
    // be given again without a look at each window.
    // KeptAnswer (below) keeps an answer with its stamp.
    struct StackStamp {
        std::uint64_t revisions = 0;
        std::uint64_t onScreen = 0;
        std::vector<CGWindowID> stacking;
    };
    StackStamp stackStampLocked() const {
        return {revisions_, onScreenRevisionLocked(), stacking_};
    }
    bool holdsLocked(const StackStamp& stamp) const {
        return stamp.revisions == revisions_ && stamp.onScreen == onScreenRevisionLocked() &&
               stamp.stacking == stacking_;
    }
    const WindowState* windowLocked(CGWindowID id) const {
        auto it = windowIndex_.find(id);
        return it == windowIndex_.end() ? nullptr : it->second;
    }
    // New after every change of the application's own windows (made, changed or gone).
    std::uint64_t ownWindowsRevisionLocked() const { return ownWindowsRevision_; }
    const OwnWindow* ownWindowLocked(CGWindowID number) const {
        auto it = ownWindows_.find(number);
        return it == ownWindows_.end() ? nullptr : &it->second;
    }
    // The one stack: every window (of the table and the application's own), front to back by
    // level (see above).
    const std::vector<CGWindowID>& stackingLocked() const { return stacking_; }
    // The stack as a person sees it and the pointer finds it: the one stack, except that within
    // a level the windows of another application in front lie above every other window of the
    // level, ours included (bringing an application forward brings its windows forward; the
    // window list keeps its own order).
    std::vector<CGWindowID> visibleStackLocked() const;
    // Visits the stack as visibleStackLocked lists it, front to back, until `visit(id)` answers
    // true (answers whether it did); allocates nothing.
    template <class Visit>
    bool visitVisibleStackLocked(Visit&& visit) const;
    // The level of a window of the stack (of the table or one of the application's own).
    std::int32_t levelLocked(CGWindowID id) const;
    // The one hit test (above): what lies under `global` that takes the pointer. A window that
    // ignores mouse events, is hidden, is off screen or has alpha 0 is not hit. With `only`, the
    // windows and tiles of other processes are passed over (an application-scoped query).
    // Allocates nothing, and may be called from any thread that holds the lock.
    StackHit hitTestLocked(CGPoint global, std::optional<pid_t> only = std::nullopt) const;
    std::optional<pid_t> frontmostLocked() const { return frontmost_; }
    std::optional<pid_t> ownApplicationLocked() const { return ownApplication_; }
    const std::vector<Registration>& registrationsLocked() const { return registrations_; }
    const std::vector<DisplayState>& displaysLocked() const { return displays_; }
    // The main display's height in points, for the flip between coordinate systems
    // (platform/cg/CoordinateFlip.h).
    double mainDisplayHeightLocked() const;

    // The verbs an area may use, the lock held. Those naming a process or window that does not
    // exist do nothing.
    pid_t launchLocked(const AppDescription& request);
    void quitLocked(pid_t pid);
    void setHiddenLocked(pid_t pid, bool hidden);  // announces the application hidden or shown
    void activateLocked(pid_t pid);                // announces the activation
    // Moves the frontmost mark alone, without announcing it (activateLocked announces).
    void setFrontmostLocked(pid_t pid);
    void setHungLocked(pid_t pid, bool hung);
    void setQuitBehaviourLocked(pid_t pid, QuitBehaviour behaviour);
    void closeLocked(CGWindowID id);
    void minimizeLocked(CGWindowID id);
    void restoreLocked(CGWindowID id);
    void raiseLocked(CGWindowID id);
    void zoomLocked(CGWindowID id);
    // The window's frame moves or changes size (announced as moved or resized).
    void setWindowOriginLocked(CGWindowID id, CGPoint origin);
    void setWindowSizeLocked(CGWindowID id, CGSize size);
    void setFullScreenLocked(CGWindowID id, bool fullScreen);
    // The window server's view of a window.
    void setWindowSpacesLocked(CGWindowID id, std::vector<SpaceID> spaces);
    void setServerTitleLocked(CGWindowID id, std::optional<std::string> title);
    void setGhostLocked(CGWindowID id, bool ghost);
    // A generic accessibility object of the running process `pid`: its new object id (0 when the
    // process does not run); removing one forgets it.
    std::uint64_t addElementObjectLocked(pid_t pid);
    void removeElementObjectLocked(pid_t pid, std::uint64_t objectID);
    // Observer registrations: those of observers that are gone are dropped; one is added; one is
    // removed (answers whether there was one).
    void dropExpiredRegistrationsLocked();
    void registerLocked(Registration registration);
    bool unregisterLocked(std::uint64_t observerID, pid_t pid, std::uint64_t objectID,
                          std::string_view notification);
    void setDisplaysLocked(std::vector<DisplayState> displays) { displays_ = std::move(displays); }

    // Announcements (Announcement.h): gathered under the lock, delivered once the change's
    // lock is released.
    void announceAXLocked(pid_t pid, std::uint64_t objectID, std::string_view name);
    void announceWorkspaceLocked(std::string_view name);  // without an application
    void postLocked(Announcement announcement);
    // The announcement faults: the next `count` named `name` are lost; all come this late (in
    // order, through the kernel's own queue; those still to come when the kernel goes are
    // dropped); none is made while silent.
    void dropAnnouncementsLocked(std::string_view name, int count);
    void setAnnouncementLatencyLocked(Duration latency);
    void setSilentLocked(bool silent) { announcements_.silent = silent; }

    // What the areas answer for the kernel (the World asks them).
    // The strip's tile under `global` while the strip shows (allocates nothing).
    virtual std::optional<StackHit> stripTileAtLocked(CGPoint global) const = 0;
    // Brings the strip up to date with the windows; whether the element is one of its tiles;
    // whether the strip (brought up to date) holds the application's group.
    virtual void refreshStripLocked() = 0;
    virtual bool isStripTileLocked(pid_t pid, std::uint64_t objectID) const = 0;
    virtual bool inStripLocked(pid_t application) = 0;
    // Whether the window server shows the window, and whether "AXWindows" lists it.
    virtual bool onScreenLocked(const WindowState& window) const = 0;
    // A stamp new after every change of what onScreenLocked answers beyond the window and its
    // application (which Spaces show).
    virtual std::uint64_t onScreenRevisionLocked() const = 0;
    virtual bool listedInAXWindowsLocked(const WindowState& window) const = 0;

  protected:
    virtual ~Kernel() = default;
    // An accessibility object of `pid` ended (all of the process's when none); the lock is held.
    virtual void forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID) = 0;

  private:
    struct Process {
        ProcessState state;
        std::uint64_t nextObjectID = 1;
        std::map<std::uint64_t, UiObject> objects;
    };

    Process* findProcess(pid_t pid);
    const Process* findProcess(pid_t pid) const;
    // A window about to change: the one way to a window that can be written, so that every
    // change gives it a new revision.
    WindowState* findWindow(CGWindowID id) {
        auto it = windowIndex_.find(id);
        if (it == windowIndex_.end()) return nullptr;
        it->second->revision = ++revisions_;
        return it->second;
    }
    void setHiddenLocked(Process& process, bool hidden);
    void announceWorkspaceLocked(std::string_view name, const ProcessState* process);
    AXUIElementRef buttonElement(CGWindowID id,
                                 std::optional<std::uint64_t> WindowState::*button) const;
    void electMain(Process& process);
    void removeWindow(Process& process, CGWindowID id);
    void flushAnnouncements();
    // Puts `id` (of the table or an own window) at its place in the stack: in front of its level
    // band, behind the own windows of that level when it is of the table.
    void placeInStackLocked(CGWindowID id);
    CGWindowID nextWindowNumberLocked();

    mutable std::mutex mutex_;
    // Everything from here to alive_ is guarded by mutex_.
    std::map<pid_t, Process> processes_;
    std::vector<pid_t> launchOrder_;
    std::vector<Registration> registrations_;
    std::optional<pid_t> frontmost_;
    std::optional<pid_t> ownApplication_;
    std::set<pid_t> usedPids_;
    std::set<CGWindowID> usedWindowIDs_;
    pid_t nextPid_ = 400;
    CGWindowID nextWindowID_ = 1000;
    std::uint64_t revisions_ = 0;  // the last stamp of change handed out
    std::uint64_t applicationsRevision_ = 0;
    std::map<CGWindowID, WindowState> windows_;
    // The tables' entries by key, beside them, so that a question about one process or window
    // costs the same on any desktop (the tables' nodes do not move).
    std::unordered_map<pid_t, Process*> processIndex_;
    std::unordered_map<CGWindowID, WindowState*> windowIndex_;
    std::vector<CGWindowID> stacking_;  // front to back, by level
    std::map<CGWindowID, OwnWindow> ownWindows_;
    std::uint64_t nextRaise_ = 1;
    std::uint64_t ownWindowsRevision_ = 0;  // new after every change of an own window
    std::vector<DisplayState> displays_{{1, kDefaultDisplayFrame}};
    AnnouncementState announcements_;
    JournalStore journal_;
    // Not guarded: made with the kernel. The delayed announcements (its own lock) go with it.
    AnnouncementQueue delayed_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

// The lock of a change: holds the kernel's lock and, once released, delivers what the change
// announced.
class Kernel::ChangeLock {
  public:
    explicit ChangeLock(Kernel& kernel) : kernel_(kernel), lock_(kernel.mutex_) {}
    ~ChangeLock() {
        lock_.unlock();
        kernel_.flushAnnouncements();
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

  private:
    Kernel& kernel_;
    std::unique_lock<std::mutex> lock_;
};

// An area's answer made from the whole stack for the question `key`, kept with the stamp of the
// stack it was made at: it is given again while the question is the same and the stamp holds.
// Used under the kernel's lock.
template <class Value, class Key = std::monostate>
class KeptAnswer {
  public:
    const Value* findLocked(const Kernel& kernel, const Key& key = {}) const {
        if (!made_ || !(made_->key == key) || !kernel.holdsLocked(made_->stamp)) return nullptr;
        return &made_->value;
    }
    const Value& keepLocked(const Kernel& kernel, Key key, Value value) {
        made_.emplace(Made{kernel.stackStampLocked(), std::move(key), std::move(value)});
        return made_->value;
    }

  private:
    struct Made {
        Kernel::StackStamp stamp;
        Key key;
        Value value;
    };
    std::optional<Made> made_;
};

template <class Visit>
bool Kernel::visitVisibleStackLocked(Visit&& visit) const {
    const auto front = frontmost_;
    const bool lift = front && front != ownApplication_;
    // Within each level band the front application's windows come first, before our own windows
    // and the other applications'; the order within each of these stays.
    for (std::size_t band = 0; band < stacking_.size();) {
        const std::int32_t bandLevel = levelLocked(stacking_[band]);
        std::size_t end = band;
        while (end < stacking_.size() && levelLocked(stacking_[end]) == bandLevel) ++end;
        for (int pass = lift ? 0 : 1; pass < 2; ++pass) {
            for (std::size_t i = band; i < end; ++i) {
                if (lift) {
                    const WindowState* w = windowLocked(stacking_[i]);
                    const bool inFront = w && w->pid == *front;
                    if (inFront != (pass == 0)) continue;
                }
                if (visit(stacking_[i])) return true;
            }
        }
        band = end;
    }
    return false;
}

}  // namespace sim
