// A generated desktop with Stage Manager on and the hover road made as the application makes
// it, for the tests and benchmarks that drive the strip on many windows: a display of 2,560 by
// 1,440 points, `applications` applications of `windowsEach` windows, a strip of ten tiles, the
// last application in front, and the hover road (tests/support/HoverRoad.h). The library is not
// started: the owner starts it (and times its scan, if it likes), then calls startHoverRoad().
#pragma once

#include <cstddef>
#include <vector>

#include "app/shell/AppSettings.h"
#include "platform/cg/CGGeometry.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/GeneratedDesktop.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "sim/input/Person.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/HoverRoad.h"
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
        road.coordinator.reset();
        road.controller.reset();
        installed.uninstall();
    }
    CrowdedStage(const CrowdedStage&) = delete;
    CrowdedStage& operator=(const CrowdedStage&) = delete;

    // The hover road started, as the application starts it after the library; then the machine
    // settles and `tiles` holds the strip.
    void startHoverRoad() {
        road.start();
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
    HoverRoad road{settings};
    sim::Person person{world, runtime};
    std::vector<sim::StageTile> tiles;  // after startHoverRoad()
};

}  // namespace testsupport
