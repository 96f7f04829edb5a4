// What the demo's scenes on the hover road share: the panel controller, the pointer monitor and
// the stage panel coordinator made over the scene's settings as the bootstrap makes them, virtual
// time let pass in steps of 10 ms with the scene told after each, timeline lines stamped with the
// seconds since the scene started, a person whose pointer rests on the road, and pictures of the
// whole desktop (its strip and the pointer) in the scene's folder. Main thread of a deterministic
// runtime of the scene's own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/AppSettings.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "sim/input/Person.h"

namespace demo {

class HoverRoadScene {
  public:
    HoverRoadScene(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                   vistrel::AppSettings& settings, std::filesystem::path folder);
    virtual ~HoverRoadScene() = default;
    HoverRoadScene(const HoverRoadScene&) = delete;
    HoverRoadScene& operator=(const HoverRoadScene&) = delete;

    // Starts the coordinator; the timeline's times count from now.
    void start();
    // Lets `span` pass in steps of 10 ms, observing after each step (a zero span runs what is
    // due now).
    void follow(platform::runtime::Duration span);
    void line(const std::string& what);
    // The desktop with the strip and the pointer, rebuilt panel content included, as
    // <folder>/<name> at `scale` pixels per point; whether it was written (the first that was not
    // is kept in `unwritten`).
    bool writeSnapshot(const std::string& name, double scale = 1);

    const std::shared_ptr<vistrel::PreviewPanelController>& controller() const {
        return controller_;
    }

    std::string text;
    std::optional<std::string> unwritten;  // "cannot write <the first picture not written>"

  protected:
    // After each step of follow().
    virtual void observe() {}
    // The coordinator asks for the `count` windows of a tile.
    virtual void loading(std::size_t count) { (void)count; }

    sim::World& world_;
    platform::runtime::DeterministicRuntime& runtime_;
    sim::Person person_{world_, runtime_};  // the pointer's hand
    std::filesystem::path folder_;
    platform::runtime::Instant start_{};
    std::shared_ptr<vistrel::PreviewPanelController> controller_;
    std::shared_ptr<vistrel::StageMouseMonitor> monitor_;
    std::shared_ptr<vistrel::StagePanelCoordinator> coordinator_;
};

}  // namespace demo
