// Turns the pointer moves near the Stage Manager strip into tile lookups: cheap tests discard
// most moves (setting off, pointer away from the screen's left and right edges, pointer still in
// the tile last found), and at most one hit test runs at a time, at most one every 0.08 seconds,
// on a background worker. A tile is reported only when the pointer is still inside it once the
// hit test has answered. Main thread only; owned by the pointer monitor.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/stage/StageManagerHoverDetector.h"
#include "platform/appkit/NSScreen.h"
#include "platform/cg/CGGeometry.h"
#include "platform/runtime/Clock.h"

namespace vistrel {

class AppSettings;
class StageMouseMonitor;

// Whether `point` (global, origin at the top left) lies within 260 points of the left or right
// edge of its screen (the first screen that holds it, else the main screen; no main screen: no).
bool isInStageStripZone(platform::cg::CGPoint point);
// The same with the screen list the caller read.
bool isInStageStripZone(platform::cg::CGPoint point,
                        const std::vector<platform::appkit::NSScreen>& screens);

class StageGroupHoverWatcher : public std::enable_shared_from_this<StageGroupHoverWatcher> {
  public:
    using Group = StageManagerHoverDetector::Group;
    using Completion = std::function<void(const Group&)>;

    explicit StageGroupHoverWatcher(AppSettings& settings) : settings_(settings) {}

    // Filters a move to `point` (global, top-left) and may start a lookup whose group goes to
    // `completion`; returns at once. Allocates nothing unless a lookup starts.
    void handleMouseMoved(platform::cg::CGPoint point,
                          const std::weak_ptr<StageMouseMonitor>& monitor,
                          const Completion& completion);
    // The same with the screen list the caller read for this move.
    void handleMouseMoved(platform::cg::CGPoint point,
                          const std::vector<platform::appkit::NSScreen>& screens,
                          const std::weak_ptr<StageMouseMonitor>& monitor,
                          const Completion& completion);
    // Forgets the tile last found (the monitor's reset and cancel).
    void clearLastGroup() { lastGroup_.reset(); }

    bool isLookingUp() const { return isLookingUp_; }
    const std::optional<Group>& lastGroup() const { return lastGroup_; }

    // The minimum time between two lookups.
    static constexpr platform::runtime::Duration kLookupInterval = std::chrono::milliseconds(80);

  private:
    void dropLastGroup(const std::weak_ptr<StageMouseMonitor>& monitor);
    void finishLookup(std::optional<Group> group, const Completion& completion);
    friend struct LookupTask;

    AppSettings& settings_;
    bool isLookingUp_ = false;
    std::optional<platform::runtime::Instant> lastLookupAt_;  // absent: the distant past
    std::optional<Group> lastGroup_;
};

}  // namespace vistrel
