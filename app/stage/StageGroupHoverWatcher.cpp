/*
 * Filters pointer moves to the screen-edge bands and runs Stage Manager tile hit tests without
 * blocking the main thread. handleMouseMoved applies the cheap checks and the rate limit, then
 * starts LookupTask on the main queue. The task runs the hit test on the global executor and
 * passes the result to finishLookup only while the watcher still exists.
 */
#include "app/stage/StageGroupHoverWatcher.h"

#include <utility>

#include "app/shell/AppSettings.h"
#include "app/stage/StageManagerState.h"
#include "app/stage/StageMouseMonitor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/ScreenCoordinates.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace runtime = platform::runtime;

namespace {

constexpr double kBandWidth = 260;

runtime::Task<std::optional<StageManagerHoverDetector::Group>> hitTest(cg::CGPoint point) {
    co_return StageManagerHoverDetector::groupAtPoint(point.x, point.y);
}

}  // namespace

bool isInStageStripZone(cg::CGPoint point) {
    return isInStageStripZone(point, *appkit::NSScreen::screens());
}

bool isInStageStripZone(cg::CGPoint point, const std::vector<appkit::NSScreen>& screens) {
    // The flipped point only picks the screen; the band test below compares the given x against
    // that screen's frame. For a frame spanning x 0 to 1440, x 200 and x 1300 fall in the band and
    // x 700 does not.
    const cg::CGPoint flipped = appkit::flipAboutFirstScreen(point, screens);
    const appkit::NSScreen* chosen = nullptr;
    for (const auto& screen : screens) {
        if (cg::CGRectContainsPoint(screen.frame(), flipped)) {
            chosen = &screen;
            break;
        }
    }
    // Holds the main screen only when no screen contains the point, so that `chosen` can point
    // into it for the rest of the call.
    std::optional<appkit::NSScreen> main;
    if (!chosen) {
        main = appkit::NSScreen::mainScreen();
        if (!main) return false;
        chosen = &*main;
    }
    // Only x counts: the band runs the whole height of the screen, on both sides.
    return point.x <= cg::CGRectGetMinX(chosen->frame()) + kBandWidth ||
           point.x >= cg::CGRectGetMaxX(chosen->frame()) - kBandWidth;
}

// The lookup: the hit test on a background worker, then the answer on the main thread.
struct LookupTask {
    static runtime::Task<void> run(std::weak_ptr<StageGroupHoverWatcher> weak, cg::CGPoint point,
                                   StageGroupHoverWatcher::Completion completion) {
        auto hit = runtime::spawn(runtime::globalExecutor(), hitTest(point));
        auto group = co_await hit;
        // If the watcher is gone by the time the hit test answers, the result is dropped.
        auto self = weak.lock();
        if (!self) co_return;
        self->finishLookup(std::move(group), completion);
    }
};

void StageGroupHoverWatcher::dropLastGroup(const std::weak_ptr<StageMouseMonitor>& monitor) {
    // The monitor's hover is ended only when a remembered tile is actually dropped, and only if
    // the monitor still has a hovered stage key.
    if (!lastGroup_) return;
    lastGroup_.reset();
    auto owner = monitor.lock();
    if (owner && owner->lastHoveredStageKey()) owner->scheduleHoverEnd();
}

void StageGroupHoverWatcher::handleMouseMoved(cg::CGPoint point,
                                              const std::weak_ptr<StageMouseMonitor>& monitor,
                                              const Completion& completion) {
    handleMouseMoved(point, *appkit::NSScreen::screens(), monitor, completion);
}

void StageGroupHoverWatcher::handleMouseMoved(cg::CGPoint point,
                                              const std::vector<appkit::NSScreen>& screens,
                                              const std::weak_ptr<StageMouseMonitor>& monitor,
                                              const Completion& completion) {
    if (!settings_.previewStageManagerGroups() || !isInStageStripZone(point, screens)) {
        dropLastGroup(monitor);
        return;
    }
    if (lastGroup_ && cg::CGRectContainsPoint(lastGroup_->frame, point)) return;
    dropLastGroup(monitor);
    if (!isStageManagerEnabled() || isLookingUp_) return;
    // With lookups 80 ms apart, a lookup at t=0 turns away a move at t=50 ms; a move at t=80 ms or
    // later may start the next one.
    if (lastLookupAt_ && runtime::now() - *lastLookupAt_ < kLookupInterval) return;
    isLookingUp_ = true;
    // Both fields are set before the spawn, so moves that arrive while the task runs are turned
    // away by the checks above.
    lastLookupAt_ = runtime::now();
    // Nobody waits for the lookup: it ends on its own, and does nothing once the watcher is gone.
    (void)runtime::spawn(runtime::mainQueue(),
                         LookupTask::run(weak_from_this(), point, completion));
}

void StageGroupHoverWatcher::finishLookup(std::optional<Group> group,
                                          const Completion& completion) {
    isLookingUp_ = false;
    // The pointer now, flipped with the first screen's height (unflipped with no screen).
    const cg::CGPoint pointer = appkit::flipAboutFirstScreen(appkit::NSEvent::mouseLocation(),
                                                             *appkit::NSScreen::screens());
    // The pointer is read again because it may have left the tile during the hit test; a tile it
    // has left is neither remembered nor reported.
    if (!group || !cg::CGRectContainsPoint(group->frame, pointer)) return;
    lastGroup_ = group;
    if (completion) completion(*group);
}

}  // namespace vistrel
