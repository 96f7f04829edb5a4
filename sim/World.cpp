#include "sim/World.h"

#include <utility>

#include "platform/appkit/EventSource.h"
#include "platform/ax/Backend.h"
#include "platform/cg/WindowServerBackend.h"
#include "platform/processmanager/ProcessManager.h"
#include "platform/skylight/SkyLight.h"
#include "sim/SimAccessibility.h"
#include "sim/SimOwnWindows.h"
#include "sim/SimProcessManager.h"
#include "sim/SimRemoteTokens.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimSkyLight.h"
#include "sim/SimWindowServer.h"

namespace sim {

World::World()
    : accessibility_(std::make_unique<Accessibility>(*this)),
      announcements_(std::make_unique<Announcements>(*this)),
      windowServer_(std::make_unique<WindowServer>(*this)),
      displays_(std::make_unique<Displays>(*this)),
      workspace_(std::make_unique<Workspace>(*this)),
      power_(std::make_unique<Power>(*this)),
      notificationCenter_(std::make_unique<NotificationCenter>(*this)),
      session_(std::make_unique<Session>(*this)),
      loginItems_(std::make_unique<LoginItems>(*this)),
      capture_(std::make_unique<Capture>(*this)),
      input_(std::make_unique<Input>(*this)),
      permissions_(std::make_unique<Permissions>(*this)),
      skyLight_(std::make_unique<SkyLight>(*this)),
      preferences_(std::make_unique<Preferences>(*this)),
      stageManager_(std::make_unique<StageManager>(*this, *accessibility_, *preferences_)),
      unresponsive_(std::make_unique<Unresponsive>(*this)),
      application_(std::make_unique<Application>(*this)),
      menus_(std::make_unique<Menus>(*this)),
      bundle_(std::make_unique<Bundle>(*this)),
      updates_(std::make_unique<Updates>(*this)) {}

World::~World() {
    for (auto& action : std::exchange(onDestroyed_, {})) action();
}

Installation World::install() { return Installation(*this); }

void World::onDestroyed(std::function<void()> action) { onDestroyed_.push_back(std::move(action)); }

void World::installInto(Installation& installation) {
    namespace ax = platform::ax;
    namespace cg = platform::cg;
    installation.put(std::make_shared<SimAccessibility>(*this), ax::installBackend,
                     ax::installedBackend);
    workspace_->installInto(installation);
    installation.put(std::make_shared<SimWindowServer>(*this), cg::installWindowServerBackend,
                     cg::installedWindowServerBackend);
    installation.put(std::make_shared<SimRemoteTokens>(*this), ax::installRemoteTokenBackend,
                     ax::installedRemoteTokenBackend);
    installation.put(std::make_shared<SimSkyLight>(*this), platform::skylight::installBackend,
                     platform::skylight::installedBackend);
    permissions_->installInto(installation);
    preferences_->installInto(installation);
    installation.put(std::make_shared<SimProcessManager>(*this),
                     platform::processmanager::installBackend,
                     platform::processmanager::installedBackend);
    SimScreenCapture::installInto(*this, installation);
    // The framework reads the pointer from the input area from now on (the event monitors start
    // empty with the machine's context).
    displays_->installInto(installation);
    input_->setPointer(input_->pointer());
    windowServer_->setOwnWindows(SimOwnWindows::installInto(*this, installation));
    session_->installInto(installation);
    loginItems_->installInto(installation);
    application_->installInto(installation);
    menus_->installInto(installation);
    bundle_->installInto(installation);
    updates_->installInto(installation);
}

std::optional<StackHit> World::stripTileAtLocked(CGPoint global) const {
    return stageManager_->tileAtLocked(global);
}

bool World::onScreenLocked(const WindowState& window) const {
    return windowServer_->onScreenLocked(window);
}

bool World::listedInAXWindowsLocked(const WindowState& window) const {
    return windowServer_->listedInAXWindowsLocked(window);
}

void World::forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID) {
    accessibility_->forgetLocked(pid, objectID);
}

}  // namespace sim
