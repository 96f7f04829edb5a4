/*
 * Populates the world for scale runs: it launches each application in turn, opens that
 * application's windows right after, and then builds one Dock. The returned entries keep each pid
 * and its window ids in launch and open order.
 */
#include "sim/GeneratedDesktop.h"

#include <string>

#include "sim/World.h"
#include "sim/dock/Dock.h"

namespace sim {

std::vector<GeneratedApplication> generateDesktop(World& world, std::size_t applications,
                                                  std::size_t windowsEach) {
    std::vector<GeneratedApplication> out;
    out.reserve(applications);
    for (std::size_t a = 0; a < applications; ++a) {
        const std::string name = "App " + std::to_string(a + 1);
        GeneratedApplication app{
            .pid = world.launchApp(
                {.name = name, .bundleID = "com.example.app" + std::to_string(a + 1)})};
        for (std::size_t w = 0; w < windowsEach; ++w) {
            // The windows cascade: w 0 opens at (300,100) and w 9 at (480,280).
            const double offset = 20.0 * static_cast<double>(w);
            app.windows.push_back(world.openWindow(
                app.pid,
                {.title = name + " window " + std::to_string(w + 1),
                 .frame = platform::cg::CGRectMake(300 + offset, 100 + offset, 500, 350)}));
        }
        out.push_back(std::move(app));
    }
    // Every desktop has a Dock, listing each application.
    Dock dock(world, world.accessibility());
    // The names are rebuilt with the same scheme as at launch, so each item matches a launched
    // application.
    for (std::size_t a = 0; a < applications; ++a) dock.addItem("App " + std::to_string(a + 1));
    return out;
}

}  // namespace sim
