/*
 * Builds the hover-road pieces the way the bootstrap builds them. A panel controller and a pointer
 * monitor are made from the settings, and a coordinator joins the two; when the coordinator needs
 * a tile's windows, it first calls loading() and then resolves the ids through the library.
 * start() fixes the timeline's zero and starts the coordinator. follow() steps the deterministic
 * runtime and calls observe() after each step. writeSnapshot() draws the whole desktop, with the
 * strip's tiles and the pointer.
 */
#include "demo/HoverRoadScene.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "app/stage/VexiloWindowLibrary.h"
#include "app/stage/WindowLists.h"
#include "demo/DemoRecords.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/input/Input.h"

namespace demo {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

// Members are built in declaration order, so controller_ and monitor_ already exist when the
// coordinator is created with them.
HoverRoadScene::HoverRoadScene(sim::World& world, rt::DeterministicRuntime& runtime,
                               vistrel::AppSettings& settings, std::filesystem::path folder)
    : world_(world),
      runtime_(runtime),
      folder_(std::move(folder)),
      controller_(vistrel::PreviewPanelController::create(settings)),
      monitor_(vistrel::StageMouseMonitor::create(settings)),
      coordinator_(vistrel::StagePanelCoordinator::create(
          controller_, monitor_, [this](std::vector<cg::CGWindowID> ids) {
              // The count is taken before the ids are moved into the library call.
              loading(ids.size());
              return vistrel::windowsForGroup(vistrel::vexiloWindowLibrary(), std::move(ids));
          })) {}

void HoverRoadScene::start() {
    // Set before the coordinator starts, so anything logged during its start is stamped from zero.
    start_ = runtime_.now();
    coordinator_->start();
}

void HoverRoadScene::follow(rt::Duration span) {
    stepObserving(runtime_, span, 10ms, [this] { observe(); });
}

void HoverRoadScene::line(const std::string& what) {
    text += stampedLine(runtime_.now() - start_, what);
}

bool HoverRoadScene::writeSnapshot(const std::string& name, double scale) {
    // A panel that was ordered out has let its view go.
    if (const auto& panel = controller_->panel(); panel && panel->contentView())
        panel->contentView()->host().rebuildIfNeeded();
    sim::DesktopPictureOptions options;
    options.pointer = world_.input().pointer();
    options.scale = scale;
    // Each tile's frame and windows go into the picture's strip in the order the stage manager
    // lists them.
    for (const auto& tile : world_.stageManager().tiles())
        options.strip.push_back({tile.frame, tile.windows});
    const bool written = sim::writePNG(sim::drawDesktop(world_, options), folder_ / name);
    // Only the first failure is kept; a later failure still returns false but leaves the message
    // as it was.
    if (!written && !unwritten) unwritten = "cannot write " + (folder_ / name).string();
    return written;
}

}  // namespace demo
