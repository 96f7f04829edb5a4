// Joins the pointer monitor to the preview panel: a hovered Stage Manager group becomes a load
// of its windows and then a shown panel, the end of the hover hides the panel, the monitor asks
// it whether the pointer is over the panel, a monitor that cannot start asks the shell for the
// onboarding, and a chosen card clears the monitor's hover state. It holds nothing but the task
// that loads the group last hovered. Main thread only; made with create() and kept for the run
// (its callbacks hold it weakly and do nothing once it is gone).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/stage/StageMouseMonitor.h"
#include "app/stage/WindowLists.h"
#include "platform/cg/CGGeometry.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"

namespace vistrel {

// Posted on the default notification centre (no object, no user information) to ask the shell
// to open or raise the onboarding window.
inline constexpr std::string_view kRequestShowOnboardingNotification =
    "VistrelRequestShowOnboarding";

class StagePanelCoordinator : public std::enable_shared_from_this<StagePanelCoordinator> {
  public:
    using Group = StageManagerHoverDetector::Group;
    // A tile's windows from its ids, on the main thread: its application and records in tile
    // order, or nothing.
    using GroupLoader = std::function<platform::runtime::Task<std::optional<GroupWindows>>(
        std::vector<platform::cg::CGWindowID>)>;

    // A coordinator of `panel` and `monitor`, loading groups with `loadGroup` (empty: the
    // window lists over the process's window library). Nothing is installed before start.
    [[nodiscard]] static std::shared_ptr<StagePanelCoordinator> create(
        std::shared_ptr<PreviewPanelController> panel, std::shared_ptr<StageMouseMonitor> monitor,
        GroupLoader loadGroup = {});

    // Installs the monitor's four callbacks and the panel's window-selected callback
    // (replacing earlier ones), then starts the monitor.
    void start();

    // Starts a main-thread task and returns: it cancels the load running, then hides the panel
    // (no group) or loads the group's windows and, unless cancelled meanwhile, shows them
    // beside the tile (or hides the panel when nothing answers).
    void handleGroupHovered(const std::optional<Group>& group);
    // Hides the panel; a load running goes on.
    void handleHoverEnded();
    // Whether the global point (top-left origin) is over the visible panel.
    bool isPointOverPanel(platform::cg::CGPoint point) const;
    // Posts the request for the onboarding; holds nothing, so it works without a coordinator.
    static void handlePermissionError();
    // Clears the monitor's hover timer, key and tile without a callback.
    void handleWindowSelected();

    // The load of the group last hovered; the shell cancels it when another application
    // becomes active and at termination (a cancelled load shows and hides nothing).
    const std::optional<platform::runtime::JoinHandle<void>>& hoverTask() const {
        return hoverTask_;
    }
    const std::shared_ptr<PreviewPanelController>& panel() const { return panel_; }
    const std::shared_ptr<StageMouseMonitor>& monitor() const { return monitor_; }

    struct Token {};
    StagePanelCoordinator(Token, std::shared_ptr<PreviewPanelController> panel,
                          std::shared_ptr<StageMouseMonitor> monitor, GroupLoader loadGroup);

  private:
    void replaceHover(const std::optional<Group>& group);

    const std::shared_ptr<PreviewPanelController> panel_;
    const std::shared_ptr<StageMouseMonitor> monitor_;
    const GroupLoader loadGroup_;
    std::optional<platform::runtime::JoinHandle<void>> hoverTask_;
};

}  // namespace vistrel
