// A generated desktop for scale runs: `applications` regular applications ("App 1", ...) of
// `windowsEach` windows of 500 by 350 points, each application's windows cascaded 20 points
// apart, launched and opened in order; then the Dock, with an item for each application.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "platform/cg/CGWindow.h"

namespace sim {

class World;

struct GeneratedApplication {
    pid_t pid = 0;
    std::vector<platform::cg::CGWindowID> windows;  // in the order they opened
};

std::vector<GeneratedApplication> generateDesktop(World& world, std::size_t applications = 50,
                                                  std::size_t windowsEach = 10);

}  // namespace sim
