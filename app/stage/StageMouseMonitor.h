// The entry of the hover pipeline: receives every pointer move and mouse-down anywhere on the
// screens through a global and a local event monitor, converts the pointer into global
// coordinates with the origin at the top left, keeps the moves over the preview panel away from
// the group detection, hands every other move to its StageGroupHoverWatcher, and debounces the
// groups it reports with a one-shot hover timer. Reports to its owner through four optional
// callbacks. Main thread only; made once and held by a shared pointer, which its handlers,
// timers and the watcher's completion hold weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/stage/StageGroupHoverWatcher.h"
#include "app/stage/StageManagerHoverDetector.h"
#include "platform/appkit/NSEvent.h"
#include "platform/cg/CGGeometry.h"
#include "platform/foundation/NSTimer.h"

namespace vistrel {

class AppSettings;

class StageMouseMonitor : public std::enable_shared_from_this<StageMouseMonitor> {
  public:
    using Group = StageManagerHoverDetector::Group;
    using CGPoint = platform::cg::CGPoint;

    // The global monitor's mask: left, right and other mouse down, and mouse moved.
    static constexpr platform::appkit::NSEventMask kGlobalMask = 0x200002A;
    // The local monitor's mask: mouse moved only.
    static constexpr platform::appkit::NSEventMask kLocalMask = 0x20;
    static constexpr double kHoverEndInterval = 0.2;

    // A stopped monitor with a new watcher, reading the settings of `settings` (and its user
    // defaults' "hoverDelay" directly).
    [[nodiscard]] static std::shared_ptr<StageMouseMonitor> create(AppSettings& settings);
    [[nodiscard]] static std::shared_ptr<StageMouseMonitor> create();  // AppSettings::shared()

    // Called when a hover timer fires; always with a group.
    std::function<void(const std::optional<Group>&)> onStageGroupHovered;
    // Called when the hover-end timer fires, and by cancelHover.
    std::function<void()> onHoverEnded;
    // Called by start when the monitors cannot be installed.
    std::function<void()> onPermissionError;
    // Whether a point (global, top-left) lies over the preview panel; absent counts as no.
    std::function<bool(CGPoint)> isMouseOverPanel;

    // Installs the monitors (without removing earlier ones: call it on a stopped monitor).
    // Not trusted for accessibility: onPermissionError and nothing installed. Global monitor
    // refused: onPermissionError, the local monitor stays.
    void start();
    // Removes both monitors, invalidates the timer and clears the slot; the key, the panel flag
    // and the watcher's tile stay.
    void stop();
    // Clears the timer, the key and the watcher's tile, without a callback.
    void resetHoverState();
    // Clears the timer, the key, the panel flag and the watcher's tile, then onHoverEnded.
    void cancelHover();
    // A group from the watcher: arms the hover timer unless its key is the one held.
    void handleHoveredGroup(const Group& group);
    // Clears the key and arms the 0.2-second hover end.
    void scheduleHoverEnd();

    void handleGlobalEvent(const platform::appkit::NSEvent& event);
    std::optional<platform::appkit::NSEvent> handleLocalEvent(
        const platform::appkit::NSEvent& event);
    // A move: the pointer now, to the panel or the watcher.
    void handleMouseMoved();

    // A point of screen coordinates (origin at the bottom left) in global coordinates with the
    // origin at the top left: y becomes H - y, H being the height of the first screen whose
    // frame origin is (0, 0), else of the main screen, else 0.
    static CGPoint flipToTopLeft(CGPoint point);
    // The same with the screen list the caller read (a move reads it once for every use).
    static CGPoint flipToTopLeft(CGPoint point,
                                 const std::vector<platform::appkit::NSScreen>& screens);
    // The ids in decimal, joined with "," (12,7,305).
    static std::string groupKey(const Group& group);
    // The hover timer's interval for a "hoverDelay" of `delay` seconds: max(0.08, delay / 4)
    // when the delay is positive, else 0.1 (NaN too); an infinite delay gives an infinite
    // interval, whose timer never fires.
    static double hoverInterval(double delay);

    const std::optional<platform::appkit::NSEventMonitor>& mouseMonitor() const {
        return mouseMonitor_;
    }
    const std::optional<platform::appkit::NSEventMonitor>& localMouseMonitor() const {
        return localMouseMonitor_;
    }
    const platform::foundation::NSTimerRef& hoverTimer() const { return hoverTimer_; }
    const std::optional<std::string>& lastHoveredStageKey() const { return lastHoveredStageKey_; }
    bool isHoveringPanel() const { return isHoveringPanel_; }
    StageGroupHoverWatcher& stageWatcher() const { return *stageWatcher_; }

    struct Token {};
    StageMouseMonitor(Token, AppSettings& settings);

  private:
    void clearTimer();

    AppSettings& settings_;
    std::optional<platform::appkit::NSEventMonitor> mouseMonitor_;
    std::optional<platform::appkit::NSEventMonitor> localMouseMonitor_;
    platform::foundation::NSTimerRef hoverTimer_;
    std::optional<std::string> lastHoveredStageKey_;
    bool isHoveringPanel_ = false;
    const std::shared_ptr<StageGroupHoverWatcher> stageWatcher_;
    std::weak_ptr<StageMouseMonitor> weakSelf_;             // set by create
    StageGroupHoverWatcher::Completion watcherCompletion_;  // handleHoveredGroup, held weakly
};

}  // namespace vistrel
