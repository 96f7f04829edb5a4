// The hover road as the application's start makes it, for the tests and benchmarks that drive
// it through the simulated machine: the preview panel's controller, the pointer monitor over the
// Stage Manager strip and the coordinator between them, over the settings given, the groups
// loaded through the window lists over the process's window library. start() does what the
// application does once the library has started: it makes the thumbnail generator, so that it
// watches window events before the first hover, and starts the coordinator.
#pragma once

#include <memory>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/AppSettings.h"
#include "app/stage/StageMouseMonitor.h"
#include "app/stage/ThumbnailGenerator.h"

namespace testsupport {

struct HoverRoad {
    explicit HoverRoad(vistrel::AppSettings& settings)
        : controller(vistrel::PreviewPanelController::create(settings)),
          monitor(vistrel::StageMouseMonitor::create(settings)),
          coordinator(vistrel::StagePanelCoordinator::create(controller, monitor)) {}

    void start() {
        (void)vistrel::ThumbnailGenerator::shared();
        coordinator->start();
    }

    std::shared_ptr<vistrel::PreviewPanelController> controller;
    std::shared_ptr<vistrel::StageMouseMonitor> monitor;
    std::shared_ptr<vistrel::StagePanelCoordinator> coordinator;
};

}  // namespace testsupport
