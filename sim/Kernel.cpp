// The kernel's verbs and the services it gives the areas (Kernel.h); its announcements are in
// KernelAnnouncements.cpp.
#include "sim/Kernel.h"

#include <algorithm>
#include <utility>

#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AXConstants.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CoordinateFlip.h"
#include "sim/WindowDrawing.h"

namespace sim {

// Leaves pid and colour unset, so launchLocked assigns the next free pid and picks a colour from
// the name.
AppDescription AppDescription::finder() {
    AppDescription request;
    request.name = "Finder";
    request.bundleID = "com.apple.finder";
    return request;
}

// The index holds a pointer into the process entry that launchLocked emplaces, and quitLocked
// erases both together, so a found pointer is valid while the lock is held.
Kernel::Process* Kernel::findProcess(pid_t pid) {
    auto it = processIndex_.find(pid);
    return it == processIndex_.end() ? nullptr : it->second;
}

const Kernel::Process* Kernel::findProcess(pid_t pid) const {
    auto it = processIndex_.find(pid);
    return it == processIndex_.end() ? nullptr : it->second;
}

const ProcessState* Kernel::processLocked(pid_t pid) const {
    const Process* p = findProcess(pid);
    return p ? &p->state : nullptr;
}

std::optional<Kernel::UiObject> Kernel::objectLocked(pid_t pid, std::uint64_t objectID) const {
    const Process* p = findProcess(pid);
    if (!p) return std::nullopt;
    auto it = p->objects.find(objectID);
    if (it == p->objects.end()) return std::nullopt;
    return it->second;
}

// Returns 0 with no displays; otherwise the first display is the main one, and its height is what
// own-window frames are flipped against in hit testing.
double Kernel::mainDisplayHeightLocked() const {
    return displays_.empty() ? 0 : platform::cg::CGRectGetHeight(displays_.front().frame);
}

// Processes

pid_t Kernel::launchApp(const AppDescription& request) {
    ChangeLock lock(*this);
    return launchLocked(request);
}

pid_t Kernel::launchLocked(const AppDescription& request) {
    // An explicit pid that is not positive or is already used fails with 0. Otherwise the counter
    // skips used pids: with nextPid_ at 100 and pids 100 and 101 taken, the pid is 102 and
    // nextPid_ becomes 103. quitLocked never removes from usedPids_, so a pid is never handed out
    // twice.
    pid_t pid = request.pid.value_or(0);
    if (request.pid) {
        if (pid <= 0 || usedPids_.contains(pid)) return 0;
    } else {
        while (usedPids_.contains(nextPid_)) ++nextPid_;
        pid = nextPid_++;
    }
    usedPids_.insert(pid);
    applicationsRevision_ = ++revisions_;
    Process process;
    process.state.pid = pid;
    process.state.name = request.name;
    process.state.bundleID = request.bundleID;
    process.state.policy = request.policy;
    process.state.hidden = request.hidden;
    if (request.colour) {
        process.state.colour = *request.colour;
    } else {
        // Icons show the initial on the colour: one initial, one colour each.
        std::vector<Colour> taken;
        // Collects the colours of running processes whose names share the new name's first letter;
        // an empty name collects nothing.
        for (const auto& [other, p] : processes_) {
            if (!request.name.empty() && !p.state.name.empty() &&
                p.state.name.front() == request.name.front())
                taken.push_back(p.state.colour);
        }
        process.state.colour = colourForName(request.name, taken);
    }
    process.state.icon = request.icon;
    // The will-launch notice points at the local state before the process is in the table; the
    // did-launch notice is sent after insertion and points at the stored copy.
    announceWorkspaceLocked(platform::appkit::NSWorkspaceWillLaunchApplicationNotification,
                            &process.state);
    processIndex_[pid] = &processes_.emplace(pid, std::move(process)).first->second;
    // launchOrder_ is what processes() walks, so it lists processes in launch order.
    launchOrder_.push_back(pid);
    announceWorkspaceLocked(platform::appkit::NSWorkspaceDidLaunchApplicationNotification,
                            processLocked(pid));
    return pid;
}

void Kernel::quit(pid_t pid) {
    ChangeLock lock(*this);
    quitLocked(pid);
}

void Kernel::quitLocked(pid_t pid) {
    Process* process = findProcess(pid);
    if (!process) return;
    // Its observers hear of every window's end first, one notification per window.
    for (CGWindowID id : process->state.windows) {
        announceAXLocked(pid, windows_.at(id).objectID,
                         platform::ax::kAXUIElementDestroyedNotification);
    }
    // A copy is needed because the process entry is erased before the terminate notice is sent
    // with it.
    const ProcessState ended = process->state;
    applicationsRevision_ = ++revisions_;
    // Windows are dropped directly rather than through removeWindow: their objects and
    // registrations go with the whole process through forgetLocked with no object and the pid-wide
    // erase below, and no main window is elected.
    for (CGWindowID id : process->state.windows) {
        windows_.erase(id);
        windowIndex_.erase(id);
        std::erase(stacking_, id);
    }
    forgetLocked(pid, std::nullopt);
    std::erase_if(registrations_, [pid](const Registration& r) { return r.pid == pid; });
    std::erase(launchOrder_, pid);
    processes_.erase(pid);
    processIndex_.erase(pid);
    if (frontmost_ == pid) frontmost_.reset();
    announceWorkspaceLocked(platform::appkit::NSWorkspaceDidTerminateApplicationNotification,
                            &ended);
}

void Kernel::hide(pid_t pid) {
    ChangeLock lock(*this);
    if (Process* p = findProcess(pid)) setHiddenLocked(*p, true);
}

void Kernel::unhide(pid_t pid) {
    ChangeLock lock(*this);
    if (Process* p = findProcess(pid)) setHiddenLocked(*p, false);
}

void Kernel::setActivationPolicy(pid_t pid, NSApplicationActivationPolicy policy) {
    std::lock_guard lock(mutex_);
    if (Process* p = findProcess(pid)) p->state.policy = policy;
}

void Kernel::activate(pid_t pid) {
    ChangeLock lock(*this);
    activateLocked(pid);
}

// Windows

CGWindowID Kernel::openWindow(pid_t pid, const WindowDescription& request) {
    ChangeLock lock(*this);
    Process* process = findProcess(pid);
    if (!process) return platform::cg::kCGNullWindowID;
    // An explicit id of kCGNullWindowID, or one already in use, fails with kCGNullWindowID; an
    // accepted id is marked used so the counter skips it later.
    CGWindowID id = request.id.value_or(platform::cg::kCGNullWindowID);
    if (request.id) {
        if (id == platform::cg::kCGNullWindowID || usedWindowIDs_.contains(id)) {
            return platform::cg::kCGNullWindowID;
        }
        usedWindowIDs_.insert(id);
    } else {
        id = nextWindowNumberLocked();
    }

    WindowState w;
    w.id = id;
    w.pid = pid;
    w.title = request.title;
    w.frame = request.frame;
    w.role = request.role;
    w.subrole = request.subrole;
    w.alert = request.alert;
    w.minimized = request.minimized;
    w.fullScreen = request.fullScreen;
    w.zoomedFrame = request.zoomedFrame;
    w.serverTitle = request.serverTitle ? request.serverTitle : request.title;
    w.layer = request.layer;
    w.alpha = request.alpha;
    w.level = request.level;
    // Without a spaces list the window sits on the desktop space only.
    w.spaces = request.spaces.value_or(std::vector<SpaceID>{kDesktopSpace});
    w.ghost = request.ghost;
    w.listedInAXWindows = request.listedInAXWindows;
    w.revision = ++revisions_;
    // The window and its buttons take consecutive object IDs from the process counter: with
    // nextObjectID at 5 and all three buttons wanted, the window is 5, close 6, minimize 7 and
    // zoom 8.
    w.objectID = process->nextObjectID++;
    process->objects[w.objectID] = {ObjectKind::window, id};
    auto addButton = [&](bool wanted, ObjectKind kind) -> std::optional<std::uint64_t> {
        if (!wanted) return std::nullopt;
        const std::uint64_t objectID = process->nextObjectID++;
        process->objects[objectID] = {kind, id};
        return objectID;
    };
    w.closeButtonID = addButton(request.closeButton, ObjectKind::closeButton);
    w.minimizeButtonID = addButton(request.minimizeButton, ObjectKind::minimizeButton);
    w.zoomButtonID = addButton(request.zoomButton, ObjectKind::zoomButton);

    // Computed before the new window joins the list.
    const bool hasMain = std::ranges::any_of(
        process->state.windows, [this](CGWindowID other) { return windows_.at(other).main; });
    // A window asking to be main takes it from the others unless it opens minimized; otherwise it
    // becomes main only when the process has no main window and it is not minimized.
    if (request.main && !request.minimized) {
        for (CGWindowID other : process->state.windows) {
            if (windowLocked(other)->main) findWindow(other)->main = false;
        }
        w.main = true;
    } else {
        w.main = !hasMain && !request.minimized;
    }
    const std::uint64_t objectID = w.objectID;
    windowIndex_[id] = &windows_.emplace(id, std::move(w)).first->second;
    // The process list runs from the most recently opened or raised window backwards, so electMain
    // prefers the newest window that is not minimized.
    process->state.windows.insert(process->state.windows.begin(), id);
    placeInStackLocked(id);
    announceAXLocked(pid, objectID, platform::ax::kAXWindowCreatedNotification);
    return id;
}

// Keeps an existing main window. Otherwise it picks the first window that is not minimized, in the
// process list's order. With every window minimized, none is made main.
void Kernel::electMain(Process& process) {
    const bool hasMain = std::ranges::any_of(
        process.state.windows, [this](CGWindowID id) { return windows_.at(id).main; });
    if (hasMain) return;
    for (CGWindowID id : process.state.windows) {
        if (!windowLocked(id)->minimized) {
            findWindow(id)->main = true;
            return;
        }
    }
}

void Kernel::removeWindow(Process& process, CGWindowID id) {
    // The buttons' object IDs are read through this reference, so they are cleaned up before the
    // window entry is erased.
    const WindowState& w = windows_.at(id);
    for (auto objectID :
         {std::optional(w.objectID), w.closeButtonID, w.minimizeButtonID, w.zoomButtonID}) {
        if (!objectID) continue;
        process.objects.erase(*objectID);
        forgetLocked(process.state.pid, *objectID);
        // Drops every registration on the window or its buttons, so no observer keeps a
        // registration on an object that no longer exists.
        std::erase_if(registrations_, [&](const Registration& r) {
            return r.pid == process.state.pid && r.objectID == *objectID;
        });
    }
    std::erase(process.state.windows, id);
    windows_.erase(id);
    windowIndex_.erase(id);
    std::erase(stacking_, id);
    // Runs last, so a main window that was just removed is replaced by the next candidate.
    electMain(process);
}

void Kernel::closeWindow(CGWindowID id) {
    ChangeLock lock(*this);
    closeLocked(id);
}

void Kernel::minimize(CGWindowID id) {
    ChangeLock lock(*this);
    minimizeLocked(id);
}

void Kernel::restore(CGWindowID id) {
    ChangeLock lock(*this);
    restoreLocked(id);
}

void Kernel::moveWindow(CGWindowID id, CGPoint position) {
    ChangeLock lock(*this);
    setWindowOriginLocked(id, position);
}

void Kernel::resizeWindow(CGWindowID id, CGSize size) {
    ChangeLock lock(*this);
    setWindowSizeLocked(id, size);
}

void Kernel::setWindowOriginLocked(CGWindowID id, CGPoint origin) {
    if (WindowState* w = findWindow(id)) {
        w->frame.origin = origin;
        announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowMovedNotification);
    }
}

void Kernel::setWindowSizeLocked(CGWindowID id, CGSize size) {
    if (WindowState* w = findWindow(id)) {
        w->frame.size = size;
        announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowResizedNotification);
    }
}

void Kernel::setFullScreenLocked(CGWindowID id, bool fullScreen) {
    // These setters change state silently and send no accessibility notification.
    if (WindowState* w = findWindow(id)) w->fullScreen = fullScreen;
}

void Kernel::setWindowSpacesLocked(CGWindowID id, std::vector<SpaceID> spaces) {
    if (WindowState* w = findWindow(id)) w->spaces = std::move(spaces);
}

void Kernel::setServerTitleLocked(CGWindowID id, std::optional<std::string> title) {
    if (WindowState* w = findWindow(id)) w->serverTitle = std::move(title);
}

void Kernel::setGhostLocked(CGWindowID id, bool ghost) {
    if (WindowState* w = findWindow(id)) w->ghost = ghost;
}

void Kernel::setTitle(CGWindowID id, std::optional<std::string> title) {
    ChangeLock lock(*this);
    // The application names the window to both the accessibility interface and the window server.
    if (WindowState* w = findWindow(id)) {
        w->serverTitle = title;
        w->title = std::move(title);
        announceAXLocked(w->pid, w->objectID, platform::ax::kAXTitleChangedNotification);
    }
}

void Kernel::raise(CGWindowID id) {
    ChangeLock lock(*this);
    raiseLocked(id);
}

void Kernel::closeLocked(CGWindowID id) {
    const WindowState* w = windowLocked(id);
    if (!w) return;
    // Announced before removal, while the window's object and its registrations still exist.
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXUIElementDestroyedNotification);
    removeWindow(*findProcess(w->pid), id);
}

void Kernel::minimizeLocked(CGWindowID id) {
    WindowState* w = findWindow(id);
    // Already-minimized windows return early, so the notice is sent once. Main passes to another
    // window before the announcement.
    if (!w || w->minimized) return;
    w->minimized = true;
    w->main = false;
    electMain(*findProcess(w->pid));
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowMiniaturizedNotification);
}

void Kernel::restoreLocked(CGWindowID id) {
    WindowState* w = findWindow(id);
    if (!w || !w->minimized) return;
    w->minimized = false;
    electMain(*findProcess(w->pid));
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowDeminiaturizedNotification);
}

void Kernel::raiseLocked(CGWindowID id) {
    WindowState* w = findWindow(id);
    if (!w) return;
    Process& process = *findProcess(w->pid);
    // A minimized window is deminiaturized as part of the raise, and announces that first. The
    // focused-window and main-window changes are announced before the state changes.
    if (w->minimized) {
        announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowDeminiaturizedNotification);
    }
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXFocusedWindowChangedNotification);
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXMainWindowChangedNotification);
    w->minimized = false;
    for (CGWindowID other : process.state.windows) {
        if (windowLocked(other)->main) findWindow(other)->main = false;
    }
    w->main = true;
    std::erase(process.state.windows, id);
    // Moving the window to the front of the process list makes it electMain's first choice later
    // on.
    process.state.windows.insert(process.state.windows.begin(), id);
    placeInStackLocked(id);
}

void Kernel::zoomLocked(CGWindowID id) {
    WindowState* w = findWindow(id);
    if (!w || !w->zoomedFrame) return;
    // Swapping keeps the other frame for the next zoom. A frame A with zoomedFrame B becomes B
    // with A kept, and a second zoom restores A. Windows without a zoomedFrame do nothing.
    std::swap(w->frame, *w->zoomedFrame);
    w->zoomed = !w->zoomed;
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowMovedNotification);
    announceAXLocked(w->pid, w->objectID, platform::ax::kAXWindowResizedNotification);
}

// Faults

void Kernel::hang(pid_t pid) {
    std::lock_guard lock(mutex_);
    setHungLocked(pid, true);
}

void Kernel::setHungLocked(pid_t pid, bool hung) {
    if (Process* p = findProcess(pid)) p->state.hung = hung;
}

void Kernel::setQuitBehaviourLocked(pid_t pid, QuitBehaviour behaviour) {
    if (Process* p = findProcess(pid)) p->state.quitBehaviour = behaviour;
}

void Kernel::setFrontmostLocked(pid_t pid) { frontmost_ = pid; }

void Kernel::resume(pid_t pid) {
    std::lock_guard lock(mutex_);
    if (Process* p = findProcess(pid)) {
        p->state.hung = false;
        // Resuming also drops any latency set earlier, not only the hang.
        p->state.latency = Duration{0};
    }
}

void Kernel::setLatency(pid_t pid, Duration latency) {
    std::lock_guard lock(mutex_);
    // Negative latencies are clamped to zero.
    if (Process* p = findProcess(pid)) p->state.latency = std::max(latency, Duration{0});
}

// Reading

std::optional<ProcessState> Kernel::process(pid_t pid) const {
    std::lock_guard lock(mutex_);
    const Process* p = findProcess(pid);
    if (!p) return std::nullopt;
    return p->state;
}

std::vector<ProcessState> Kernel::processes() const {
    std::lock_guard lock(mutex_);
    std::vector<ProcessState> out;
    // Snapshots in launch order, not pid order.
    for (pid_t pid : launchOrder_) out.push_back(processes_.at(pid).state);
    return out;
}

std::optional<WindowState> Kernel::window(CGWindowID id) const {
    std::lock_guard lock(mutex_);
    const WindowState* w = windowLocked(id);
    if (!w) return std::nullopt;
    return *w;
}

std::optional<pid_t> Kernel::frontmost() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

AXUIElementRef Kernel::windowElement(CGWindowID id) const {
    std::lock_guard lock(mutex_);
    const WindowState* w = windowLocked(id);
    if (!w) return nullptr;
    return platform::ax::AXUIElement::make(w->pid, w->objectID);
}

// `button` is a member pointer selecting one of the three button-ID fields, so the three accessors
// below share one lookup; a window lacking that button gives nullptr.
AXUIElementRef Kernel::buttonElement(CGWindowID id,
                                     std::optional<std::uint64_t> WindowState::*button) const {
    std::lock_guard lock(mutex_);
    const WindowState* w = windowLocked(id);
    if (!w || !(w->*button)) return nullptr;
    return platform::ax::AXUIElement::make(w->pid, *(w->*button));
}

AXUIElementRef Kernel::closeButtonElement(CGWindowID id) const {
    return buttonElement(id, &WindowState::closeButtonID);
}
AXUIElementRef Kernel::minimizeButtonElement(CGWindowID id) const {
    return buttonElement(id, &WindowState::minimizeButtonID);
}
AXUIElementRef Kernel::zoomButtonElement(CGWindowID id) const {
    return buttonElement(id, &WindowState::zoomButtonID);
}

std::vector<Registration> Kernel::registrations(pid_t pid) const {
    std::lock_guard lock(mutex_);
    std::vector<Registration> out;
    for (const auto& r : registrations_) {
        if (r.pid == pid) out.push_back(r);
    }
    return out;
}

// Accessibility objects and registrations

std::uint64_t Kernel::addElementObjectLocked(pid_t pid) {
    Process* process = findProcess(pid);
    // 0 signals that no process has this pid. The object is kept with no window, so it is tied to
    // the process alone.
    if (!process) return 0;
    const std::uint64_t objectID = process->nextObjectID++;
    process->objects[objectID] = {ObjectKind::element, platform::cg::kCGNullWindowID};
    return objectID;
}

void Kernel::removeElementObjectLocked(pid_t pid, std::uint64_t objectID) {
    if (Process* process = findProcess(pid)) process->objects.erase(objectID);
}

void Kernel::dropExpiredRegistrationsLocked() {
    // Registrations whose observer is gone are dropped here and nowhere else in this file.
    std::erase_if(registrations_, [](const Registration& r) { return r.observer.expired(); });
}

void Kernel::registerLocked(Registration registration) {
    registrations_.push_back(std::move(registration));
}

bool Kernel::unregisterLocked(std::uint64_t observerID, pid_t pid, std::uint64_t objectID,
                              std::string_view notification) {
    // True only when at least one registration matched all four fields and was removed.
    return std::erase_if(registrations_, [&](const Registration& r) {
               return r.observerID == observerID && r.pid == pid && r.objectID == objectID &&
                      r.notification == notification;
           }) != 0;
}

CGWindowID Kernel::nextWindowNumberLocked() {
    while (usedWindowIDs_.contains(nextWindowID_)) ++nextWindowID_;
    const CGWindowID id = nextWindowID_++;
    usedWindowIDs_.insert(id);
    return id;
}

// The one stack

void Kernel::placeInStackLocked(CGWindowID id) {
    // Removing first lets this also restack a window that is already in the stack.
    std::erase(stacking_, id);
    const OwnWindow* own = ownWindowLocked(id);
    const WindowState* window = own ? nullptr : windowLocked(id);
    if (!own && !window) return;
    const std::int32_t level = own ? own->state.level : window->level;
    // In front of the first window it lies over: one of a lower level, or of its own level one
    // of the table (and, for an own window, one raised before it).
    auto liesOver = [&](CGWindowID other) {
        if (const OwnWindow* o = ownWindowLocked(other)) {
            return o->state.level < level ||
                   (o->state.level == level && own && o->raised < own->raised);
        }
        const WindowState* w = windowLocked(other);
        return w && (w->level < level || w->level == level);
    };
    stacking_.insert(std::ranges::find_if(stacking_, liesOver), id);
}

std::vector<CGWindowID> Kernel::visibleStackLocked() const {
    std::vector<CGWindowID> out;
    out.reserve(stacking_.size());
    visitVisibleStackLocked([&](CGWindowID id) {
        out.push_back(id);
        return false;
    });
    return out;
}

// Unknown IDs count as level 0.
std::int32_t Kernel::levelLocked(CGWindowID id) const {
    if (const OwnWindow* own = ownWindowLocked(id)) return own->state.level;
    const WindowState* w = windowLocked(id);
    return w ? w->level : 0;
}

StackHit Kernel::hitTestLocked(CGPoint global, std::optional<pid_t> only) const {
    const double height = mainDisplayHeightLocked();
    StackHit hit;
    // The strip is tested once, as the walk reaches the first window at or below kStripAboveLevel,
    // so it lies in front of those windows. If the walk never reaches one, it is tested after the
    // walk.
    bool stripPassed = false;
    auto strip = [&] {
        stripPassed = true;
        auto tile = stripTileAtLocked(global);
        if (!tile || (only && tile->pid != *only)) return false;
        hit = *tile;
        return true;
    };
    const bool found = visitVisibleStackLocked([&](CGWindowID id) {
        if (!stripPassed && levelLocked(id) <= kStripAboveLevel && strip()) return true;
        if (const OwnWindow* w = ownWindowLocked(id)) {
            // A filter on another pid skips own windows entirely.
            if (only && only != ownApplication_) return false;
            if (!w->state.visible || w->state.ignoresMouseEvents || w->state.alpha.to <= 0 ||
                w->content.expired())
                return false;
            // Own-window frames are flipped against the main display's height before the test,
            // while table windows' frames are tested as stored.
            const CGRect frame = platform::cg::flip(w->state.frame, height);
            if (!platform::cg::CGRectContainsPoint(frame, global)) return false;
            hit = {StackHit::Kind::own, w->number, 0, frame, w->content};
            return true;
        }
        const WindowState* w = windowLocked(id);
        if (!w || (only && w->pid != *only) || w->alpha <= 0 || !onScreenLocked(*w) ||
            !platform::cg::CGRectContainsPoint(w->frame, global))
            return false;
        // A table window of the own application hits as ownProcess and carries no content.
        hit = {w->pid == ownApplication_ ? StackHit::Kind::ownProcess : StackHit::Kind::other, w->id,
               w->pid, w->frame, {}};
        return true;
    });
    if (!found && !stripPassed) strip();
    return hit;
}

CGWindowID Kernel::addOwnWindow(std::weak_ptr<platform::appkit::WindowContent> content) {
    std::lock_guard lock(mutex_);
    // Own windows draw numbers from the same counter as table windows, so the two kinds never
    // share an ID. nextRaise_ orders same-level own windows.
    const CGWindowID number = nextWindowNumberLocked();
    ownWindows_[number] = OwnWindow{number, {}, std::move(content), nextRaise_++};
    ++ownWindowsRevision_;
    placeInStackLocked(number);
    return number;
}

void Kernel::updateOwnWindow(CGWindowID number, const platform::appkit::WindowServerState& state,
                             bool raise) {
    std::lock_guard lock(mutex_);
    auto it = ownWindows_.find(number);
    if (it == ownWindows_.end()) return;
    // Restacks only on a raise or a level change; other state updates keep the window's place.
    const bool moves = raise || it->second.state.level != state.level;
    it->second.state = state;
    ++ownWindowsRevision_;
    if (raise) it->second.raised = nextRaise_++;
    if (moves) placeInStackLocked(number);
}

void Kernel::removeOwnWindow(CGWindowID number) {
    std::lock_guard lock(mutex_);
    // The revision advances even when the number was unknown.
    if (ownWindows_.erase(number)) std::erase(stacking_, number);
    ++ownWindowsRevision_;
}

void Kernel::clearOwnWindows() {
    std::lock_guard lock(mutex_);
    for (const auto& [number, own] : ownWindows_) std::erase(stacking_, number);
    ownWindows_.clear();
    ++ownWindowsRevision_;
}

std::optional<OwnWindow> Kernel::ownWindow(CGWindowID number) const {
    std::lock_guard lock(mutex_);
    const OwnWindow* own = ownWindowLocked(number);
    if (!own) return std::nullopt;
    return *own;
}

std::vector<OwnWindow> Kernel::ownWindows() const {
    std::lock_guard lock(mutex_);
    std::vector<OwnWindow> out;
    // Returned front to back in stack order, not by number.
    for (CGWindowID id : stacking_) {
        if (const OwnWindow* own = ownWindowLocked(id)) out.push_back(*own);
    }
    return out;
}

void Kernel::setOwnApplication(pid_t pid) {
    std::lock_guard lock(mutex_);
    ownApplication_ = pid;
}

}  // namespace sim
