// The stage panel coordinator: from a hovered group to a shown panel.
#include "app/panel/StagePanelCoordinator.h"

#include <string>
#include <utility>

#include "app/stage/VexiloWindowLibrary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Executor.h"

namespace vistrel {

namespace rt = platform::runtime;
using platform::cg::CGPoint;
using platform::cg::CGWindowID;

// An empty loader is replaced before construction, so loadGroup_ holds a callable from here on and
// replaceHover can call it without a check.
std::shared_ptr<StagePanelCoordinator> StagePanelCoordinator::create(
    std::shared_ptr<PreviewPanelController> panel, std::shared_ptr<StageMouseMonitor> monitor,
    GroupLoader loadGroup) {
    if (!loadGroup) {
        loadGroup = [](std::vector<CGWindowID> ids) {
            return windowsForGroup(vexiloWindowLibrary(), std::move(ids));
        };
    }
    // make_shared puts the coordinator under a shared_ptr, which weak_from_this in start and
    // replaceHover needs; a coordinator built directly through the public Token constructor would
    // get empty weak pointers, and its callbacks would do nothing.
    return std::make_shared<StagePanelCoordinator>(Token{}, std::move(panel), std::move(monitor),
                                                   std::move(loadGroup));
}

StagePanelCoordinator::StagePanelCoordinator(Token, std::shared_ptr<PreviewPanelController> panel,
                                             std::shared_ptr<StageMouseMonitor> monitor,
                                             GroupLoader loadGroup)
    : panel_(std::move(panel)), monitor_(std::move(monitor)), loadGroup_(std::move(loadGroup)) {}

void StagePanelCoordinator::start() {
    // Every callback captures only this weak pointer: the monitor and the panel are owned by the
    // coordinator, so a strong capture stored in them would form a cycle that keeps all three
    // alive.
    std::weak_ptr<StagePanelCoordinator> weak = weak_from_this();
    monitor_->onStageGroupHovered = [weak](const std::optional<Group>& group) {
        if (auto self = weak.lock()) self->handleGroupHovered(group);
    };
    monitor_->onHoverEnded = [weak] {
        if (auto self = weak.lock()) self->handleHoverEnded();
    };
    // With the coordinator gone, the point counts as outside the panel.
    monitor_->isMouseOverPanel = [weak](CGPoint point) {
        auto self = weak.lock();
        return self && self->isPointOverPanel(point);
    };
    // No capture is needed: handlePermissionError is static and touches no member.
    monitor_->onPermissionError = [] { handlePermissionError(); };
    panel_->onWindowSelected = [weak] {
        if (auto self = weak.lock()) self->handleWindowSelected();
    };
    // The monitor is started only after all its callbacks are installed, so its first event finds
    // them set.
    monitor_->start();
}

void StagePanelCoordinator::handleGroupHovered(const std::optional<Group>& group) {
    // Nothing happens while the monitor is calling: the main queue runs these in the order
    // they were started.
    std::weak_ptr<StagePanelCoordinator> weak = weak_from_this();
    // The group is copied into the closure, because the reference the monitor passed need not
    // outlive this call.
    rt::mainQueue().async([weak, group] {
        if (auto self = weak.lock()) self->replaceHover(group);
    });
}

void StagePanelCoordinator::replaceHover(const std::optional<Group>& group) {
    // Cancelling first means the older load, even if it finishes after this one starts, neither
    // shows nor hides the panel; with no group, the cancelled task stays in hoverTask_.
    if (hoverTask_) hoverTask_->cancel();  // kept until it is replaced
    if (!group) {
        panel_->hide();
        return;
    }
    std::weak_ptr<StagePanelCoordinator> weak = weak_from_this();
    // The tile and the loader are copied into the coroutine, so it relies on neither the caller's
    // group nor the coordinator's lifetime; self is locked only after the await.
    auto body = [weak, tile = *group, load = loadGroup_]() -> rt::Task<void> {
        rt::Task<std::optional<GroupWindows>> loading = load(tile.windowIDs);
        std::optional<GroupWindows> answer = co_await std::move(loading);
        // The load itself is never interrupted; its answer is dropped once cancelled.
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        // An empty answer hides whatever panel an earlier group left on screen.
        if (!answer) {
            self->panel_->hide();
            co_return;
        }
        // Also when the hover ended during the load: only a newer hover or the shell cancels.
        self->panel_->show(std::move(answer->application), std::move(answer->windows), std::nullopt,
                           tile.frame);
    };
    // The handle is stored so the next hover, or the shell through hoverTask(), can cancel this
    // load.
    hoverTask_ = rt::spawnFn(rt::mainQueue(), std::move(body));
}

void StagePanelCoordinator::handleHoverEnded() { panel_->hide(); }

bool StagePanelCoordinator::isPointOverPanel(CGPoint point) const {
    return panel_->containsScreenPoint(point.x, point.y);
}

void StagePanelCoordinator::handlePermissionError() {
    platform::foundation::NSNotificationCenter::defaultCenter().postNotificationName(
        std::string(kRequestShowOnboardingNotification), nullptr);
}

void StagePanelCoordinator::handleWindowSelected() { monitor_->resetHoverState(); }

}  // namespace vistrel
