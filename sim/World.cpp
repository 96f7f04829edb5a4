/*
 * Builds the simulated machine's areas around the kernel, puts their backends into an
 * installation, runs actions registered for the World's end, and answers the kernel's questions
 * about the Stage Manager strip, on-screen state and the accessibility window list by passing them
 * to the areas that hold that state. Each method ending in "Locked" passes the call through as is,
 * so the caller already holds the kernel's lock.
 */
#include "sim/World.h"

#include <utility>

namespace sim {

// The initializers run in the members' declared order, and that order matches the dependencies.
// Permissions comes before Capture, and both come before Accessibility. WindowServer comes before
// SkyLight, and Accessibility and Preferences come before StageManager. Moving a member
// declaration above one it takes a reference to would pass a reference to an object not yet made.
World::World()
    : permissions_(std::make_unique<Permissions>(*this)),
      unresponsive_(std::make_unique<Unresponsive>(*this)),
      capture_(std::make_unique<Capture>(*this, *permissions_)),
      accessibility_(
          std::make_unique<Accessibility>(*this, *permissions_, *unresponsive_, *capture_)),
      announcements_(std::make_unique<Announcements>(*this)),
      windowServer_(std::make_unique<WindowServer>(*this, *capture_)),
      displays_(std::make_unique<Displays>(*this)),
      workspace_(std::make_unique<Workspace>(*this)),
      power_(std::make_unique<Power>(*this)),
      notificationCenter_(std::make_unique<NotificationCenter>(*this)),
      session_(std::make_unique<Session>(*this)),
      loginItems_(std::make_unique<LoginItems>(*this)),
      input_(std::make_unique<Input>(*this)),
      skyLight_(std::make_unique<SkyLight>(*this, *windowServer_)),
      preferences_(std::make_unique<Preferences>(*this)),
      stageManager_(std::make_unique<StageManager>(*this, *accessibility_, *preferences_)),
      application_(std::make_unique<Application>(*this)),
      menus_(std::make_unique<Menus>(*this)),
      bundle_(std::make_unique<Bundle>(*this)),
      updates_(std::make_unique<Updates>(*this)) {}

World::~World() {
    // The list is taken out before any action runs, so an action that registers another one adds
    // to a fresh list and does not disturb the loop. The actions run in the order they were
    // registered. They run in the destructor body, before the areas are destroyed.
    for (auto& action : std::exchange(onDestroyed_, {})) action();
}

Installation World::install() { return Installation(*this); }

void World::onDestroyed(std::function<void()> action) { onDestroyed_.push_back(std::move(action)); }

// Ten areas put backends in. Announcements, Power, NotificationCenter, Unresponsive, StageManager
// and Input add nothing here.
void World::installInto(Installation& installation) {
    accessibility_->installInto(installation);
    workspace_->installInto(installation);
    windowServer_->installInto(installation);
    skyLight_->installInto(installation);
    permissions_->installInto(installation);
    preferences_->installInto(installation);
    capture_->installInto(installation);
    // The framework reads the pointer from the input area from now on (the event monitors start
    // empty with the machine's context).
    displays_->installInto(installation);
    // This runs after the displays install, setting the pointer again to its own current value.
    input_->setPointer(input_->pointer());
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

void World::refreshStripLocked() { stageManager_->refreshLocked(); }

bool World::isStripTileLocked(pid_t pid, std::uint64_t objectID) const {
    return stageManager_->isTileLocked(pid, objectID);
}

// The strip is refreshed first, so the answer reflects the latest state of the processes. That
// refresh is why this method is not const. An application counts only while Stage Manager is
// enabled and has a tile for it.
bool World::inStripLocked(pid_t application) {
    stageManager_->refreshLocked();
    const StageManagerState& stage = stageManager_->stateLocked();
    return stage.enabled && stage.tiles.contains(application);
}

bool World::onScreenLocked(const WindowState& window) const {
    return windowServer_->onScreenLocked(window);
}

std::uint64_t World::onScreenRevisionLocked() const {
    return windowServer_->spacesRevisionLocked();
}

bool World::listedInAXWindowsLocked(const WindowState& window) const {
    return windowServer_->listedInAXWindowsLocked(window);
}

void World::forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID) {
    accessibility_->forgetLocked(pid, objectID);
}

}  // namespace sim
