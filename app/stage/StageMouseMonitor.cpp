/*
 * Handles pointer input for Stage Manager hovering. create wires weak self-references into every
 * handler, timer and the watcher's completion, so none of them keeps the monitor alive. start
 * installs a global and a local event monitor after an accessibility trust check. Every move goes
 * through handleMouseMoved, which either marks the panel as hovered or passes the point to the
 * watcher; a group the watcher reports arms a one-shot hover timer, keyed by the group's ids, and
 * mouse-downs outside the panel cancel. The timer, the key, the panel flag and the watcher's last
 * group are the state these paths share.
 */
#include "app/stage/StageMouseMonitor.h"

#include <algorithm>
#include <utility>

#include "app/shell/AppSettings.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/ScreenCoordinates.h"
#include "platform/ax/ProcessTrust.h"

namespace vistrel {

namespace appkit = platform::appkit;
using platform::foundation::NSTimer;

StageMouseMonitor::StageMouseMonitor(Token, AppSettings& settings)
    : settings_(settings), stageWatcher_(std::make_shared<StageGroupHoverWatcher>(settings)) {}

std::shared_ptr<StageMouseMonitor> StageMouseMonitor::create(AppSettings& settings) {
    auto monitor = std::make_shared<StageMouseMonitor>(Token{}, settings);
    // Set before any handler exists: start and the timers capture weakSelf_, and on a monitor not
    // made by create it stays empty, so every handler finds no monitor and does nothing.
    monitor->weakSelf_ = monitor;
    // Built once and handed to every watcher call, so the watcher holds the monitor only weakly; a
    // group reported after the monitor is gone is dropped.
    monitor->watcherCompletion_ = [weak = monitor->weakSelf_](const Group& group) {
        if (auto self = weak.lock()) self->handleHoveredGroup(group);
    };
    return monitor;
}

std::shared_ptr<StageMouseMonitor> StageMouseMonitor::create() {
    return create(AppSettings::shared());
}

void StageMouseMonitor::start() {
    // Checked before anything is installed, so an untrusted process ends with no monitors at all.
    if (!platform::ax::AXIsProcessTrusted()) {
        if (onPermissionError) onPermissionError();
        return;
    }
    mouseMonitor_ = appkit::NSEvent::addGlobalMonitorForEventsMatchingMask(
        kGlobalMask, [weak = weakSelf_](const appkit::NSEvent& event) {
            if (auto self = weak.lock()) self->handleGlobalEvent(event);
        });
    localMouseMonitor_ = appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
        kLocalMask, [weak = weakSelf_](const appkit::NSEvent& event) {
            if (auto self = weak.lock()) return self->handleLocalEvent(event);
            // The local handler must hand the event back for the application to receive it; with
            // the monitor gone, the event is passed on unchanged.
            return std::optional<appkit::NSEvent>(event);
        });
    // An empty global monitor means it was refused; the local monitor installed just before stays
    // in place.
    if (!mouseMonitor_ && onPermissionError) onPermissionError();
}

void StageMouseMonitor::stop() {
    if (mouseMonitor_) appkit::NSEvent::removeMonitor(*mouseMonitor_);
    if (localMouseMonitor_) appkit::NSEvent::removeMonitor(*localMouseMonitor_);
    mouseMonitor_.reset();
    localMouseMonitor_.reset();
    clearTimer();
}

void StageMouseMonitor::clearTimer() {
    // Invalidating stops a scheduled timer from firing; resetting only drops the reference.
    if (hoverTimer_) hoverTimer_->invalidate();
    hoverTimer_.reset();
}

void StageMouseMonitor::resetHoverState() {
    clearTimer();
    lastHoveredStageKey_.reset();
    stageWatcher_->clearLastGroup();
}

void StageMouseMonitor::cancelHover() {
    clearTimer();
    lastHoveredStageKey_.reset();
    isHoveringPanel_ = false;
    stageWatcher_->clearLastGroup();
    if (onHoverEnded) onHoverEnded();
}

void StageMouseMonitor::handleGlobalEvent(const appkit::NSEvent& event) {
    if (event.type() == appkit::NSEventTypeMouseMoved) {
        handleMouseMoved();
        return;
    }
    // A mouse-down: where the pointer is now, not where the event says.
    const CGPoint point = flipToTopLeft(appkit::NSEvent::mouseLocation());
    // A click on the panel keeps the hover; a click anywhere else ends it and reports
    // onHoverEnded.
    if (isMouseOverPanel && isMouseOverPanel(point)) return;
    cancelHover();
}

std::optional<appkit::NSEvent> StageMouseMonitor::handleLocalEvent(const appkit::NSEvent& event) {
    // The local mask carries only moves, so every local event is treated as one.
    handleMouseMoved();
    return event;
}

void StageMouseMonitor::handleMouseMoved() {
    // The screens are read once for the whole move: the flip and the watcher's band test.
    const appkit::NSScreen::List screens = appkit::NSScreen::screens();
    const CGPoint point = flipToTopLeft(appkit::NSEvent::mouseLocation(), *screens);
    // The pending group timer is cleared so it cannot fire while the pointer is on the panel; the
    // key is kept, so returning to the same tile does not re-arm it.
    if (isMouseOverPanel && isMouseOverPanel(point)) {
        isHoveringPanel_ = true;
        clearTimer();
        return;
    }
    stageWatcher_->handleMouseMoved(point, *screens, weakSelf_, watcherCompletion_);
}

void StageMouseMonitor::handleHoveredGroup(const Group& group) {
    std::string key = groupKey(group);
    // Moves within one tile report the same group repeatedly; an equal key keeps the timer already
    // armed (or fired) instead of restarting it on every move.
    if (lastHoveredStageKey_ == key) return;
    isHoveringPanel_ = false;
    clearTimer();
    lastHoveredStageKey_ = std::move(key);
    // Read at this moment, bypassing the model: an absent key reads 0.
    const double delay = settings_.defaults().doubleForKey(AppSettings::Keys::hoverDelay);
    hoverTimer_ = NSTimer::scheduledTimerWithTimeInterval(hoverInterval(delay),
                                                          [weak = weakSelf_, group](NSTimer&) {
                                                              auto self = weak.lock();
                                                              if (self && self->onStageGroupHovered)
                                                                  self->onStageGroupHovered(group);
                                                          });
}

void StageMouseMonitor::scheduleHoverEnd() {
    isHoveringPanel_ = false;
    clearTimer();
    // The key is cleared so that hovering the same tile again arms a new group timer; clearTimer
    // has already dropped any pending group timer.
    lastHoveredStageKey_.reset();
    hoverTimer_ =
        NSTimer::scheduledTimerWithTimeInterval(kHoverEndInterval, [weak = weakSelf_](NSTimer&) {
            auto self = weak.lock();
            if (self && self->onHoverEnded) self->onHoverEnded();
        });
}

StageMouseMonitor::CGPoint StageMouseMonitor::flipToTopLeft(CGPoint point) {
    return flipToTopLeft(point, *appkit::NSScreen::screens());
}

StageMouseMonitor::CGPoint StageMouseMonitor::flipToTopLeft(
    CGPoint point, const std::vector<appkit::NSScreen>& screens) {
    return appkit::flipAboutPrimaryScreen(point, screens);
}

std::string StageMouseMonitor::groupKey(const Group& group) {
    std::string key;
    // The comma goes only between ids; an empty list gives an empty key.
    for (std::size_t i = 0; i < group.windowIDs.size(); ++i) {
        if (i > 0) key += ',';
        key += std::to_string(group.windowIDs[i]);
    }
    return key;
}

double StageMouseMonitor::hoverInterval(double delay) {
    // A NaN delay fails the positive test and takes the 0.1 branch.
    return delay > 0 ? std::max(0.08, 0.25 * delay) : 0.1;
}

}  // namespace vistrel
