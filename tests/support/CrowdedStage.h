// A generated desktop with Stage Manager on and the hover road made as the application makes
// it, for the tests and benchmarks that drive the strip on many windows: a display of 2,560 by
// 1,440 points, `applications` applications of `windowsEach` windows, a strip of ten tiles, the
// last application in front, and the panel's controller, pointer monitor and coordinator. The
// library is not started: the owner starts it (and times its scan, if it likes), then calls
// startHoverRoad().
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/AppSettings.h"
#include "app/stage/StageMouseMonitor.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/cg/CGGeometry.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/GeneratedDesktop.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "sim/input/Person.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/tracking/Vexilo.h"

namespace testsupport {

class CrowdedStage {
  public:
    static constexpr std::size_t kTiles = 10;

    explicit CrowdedStage(std::size_t applications = 50, std::size_t windowsEach = 10) {
        world.displays().setDisplays({platform::cg::CGRectMake(0, 0, 2560, 1440)});
        desktop = sim::generateDesktop(world, applications, windowsEach);
        world.stageManager().setStripCapacity(kTiles);
        world.stageManager().setEnabled(true);
        world.activate(desktop.back().pid);
        runtime.runUntilIdle();
    }
    ~CrowdedStage() {
        vexilo::Vexilo::shared()->stop();
        coordinator.reset();
        controller.reset();
        installed.uninstall();
    }
    CrowdedStage(const CrowdedStage&) = delete;
    CrowdedStage& operator=(const CrowdedStage&) = delete;

    // The thumbnail generator made and the coordinator started, as the application's bootstrap
    // does after the library's start; then the machine settles and `tiles` holds the strip.
    void startHoverRoad() {
        (void)vistrel::ThumbnailGenerator::shared();
        coordinator->start();
        runtime.runUntilIdle();
        tiles = world.stageManager().tiles();
    }

    ConfigDirectory config;  // before the machine, whose context reads it
    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    platform::foundation::NSUserDefaults defaults{config.defaultsFile()};
    vistrel::AppSettings settings{defaults};
    std::vector<sim::GeneratedApplication> desktop;
    std::shared_ptr<vistrel::PreviewPanelController> controller =
        vistrel::PreviewPanelController::create(settings);
    std::shared_ptr<vistrel::StageMouseMonitor> monitor =
        vistrel::StageMouseMonitor::create(settings);
    std::shared_ptr<vistrel::StagePanelCoordinator> coordinator =
        vistrel::StagePanelCoordinator::create(controller, monitor);
    sim::Person person{world, runtime};
    std::vector<sim::StageTile> tiles;  // after startHoverRoad()
};

}  // namespace testsupport
