// The simulated machine: the kernel (Kernel.h: processes, windows and their one stack, displays,
// the lock, the journal and the announcements) with its areas, behind the platform's stand-ins.
// Tests and the demo build a World with its verbs (or load one from a scenario file), install
// it (Installation.h), and read its journal of the platform calls the system made. The kernel's
// verbs are the World's (`world.launchApp(…)`, `world.openWindow(…)`); every other verb is an
// area's, each in sim/<area>/ with its state: `world.capture().setLatency(…)`,
// `world.session().lock()`, `world.stageManager().setEnabled(true)`.
//
// What the machine does not simulate (yet), beyond what each area's header says: desktop
// elements, menu bars of other applications, the Screen Recording grant in the hardware capture
// and the display stream (without it, see permissions/Permissions.h, every other capture is
// refused), posted event records (journalled with their bytes, without effect; the front-process
// call makes the process frontmost), activation side effects (launching does not activate;
// activate() only moves the frontmost mark and announces it), process ids being reused (ids are
// handed out once), and answers changing during a call: a call that costs time answers from the
// state at its start.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/Records.h"
#include "sim/accessibility/Accessibility.h"
#include "sim/announcements/Announcements.h"
#include "sim/application/Application.h"
#include "sim/bundle/Bundle.h"
#include "sim/capture/Capture.h"
#include "sim/displays/Displays.h"
#include "sim/input/Input.h"
#include "sim/loginitems/LoginItems.h"
#include "sim/menus/Menus.h"
#include "sim/notificationcenter/NotificationCenter.h"
#include "sim/permissions/Permissions.h"
#include "sim/power/Power.h"
#include "sim/preferences/Preferences.h"
#include "sim/session/Session.h"
#include "sim/skylight/SkyLight.h"
#include "sim/stagemanager/StageManager.h"
#include "sim/unresponsive/Unresponsive.h"
#include "sim/updates/Updates.h"
#include "sim/windowserver/WindowServer.h"
#include "sim/workspace/Workspace.h"

namespace sim {

class World final : public Kernel {
  public:
    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Installs every backend of this World until the installation ends (Installation.h).
    [[nodiscard]] Installation install();
    // Puts every backend of this World into `installation`'s slots.
    void installInto(Installation& installation);
    // Runs `action` when the World is destroyed.
    void onDestroyed(std::function<void()> action);

    // The areas.
    Accessibility& accessibility() { return *accessibility_; }
    Announcements& announcements() { return *announcements_; }
    Application& application() { return *application_; }
    Bundle& bundle() { return *bundle_; }
    Capture& capture() { return *capture_; }
    Displays& displays() { return *displays_; }
    Input& input() { return *input_; }
    LoginItems& loginItems() { return *loginItems_; }
    Menus& menus() { return *menus_; }
    NotificationCenter& notificationCenter() { return *notificationCenter_; }
    Permissions& permissions() { return *permissions_; }
    Power& power() { return *power_; }
    Preferences& preferences() { return *preferences_; }
    Session& session() { return *session_; }
    SkyLight& skyLight() { return *skyLight_; }
    StageManager& stageManager() { return *stageManager_; }
    Unresponsive& unresponsive() { return *unresponsive_; }
    Updates& updates() { return *updates_; }
    WindowServer& windowServer() { return *windowServer_; }
    Workspace& workspace() { return *workspace_; }

    const Accessibility& accessibility() const { return *accessibility_; }
    const Application& application() const { return *application_; }
    const Capture& capture() const { return *capture_; }
    const Displays& displays() const { return *displays_; }
    const Input& input() const { return *input_; }
    const LoginItems& loginItems() const { return *loginItems_; }
    const Menus& menus() const { return *menus_; }
    const Permissions& permissions() const { return *permissions_; }
    const Preferences& preferences() const { return *preferences_; }
    const Session& session() const { return *session_; }
    const SkyLight& skyLight() const { return *skyLight_; }
    const StageManager& stageManager() const { return *stageManager_; }
    const WindowServer& windowServer() const { return *windowServer_; }

    // What the areas answer for the kernel.
    std::optional<StackHit> stripTileAtLocked(CGPoint global) const override;
    void refreshStripLocked() override;
    bool isStripTileLocked(pid_t pid, std::uint64_t objectID) const override;
    bool inStripLocked(pid_t application) override;
    bool onScreenLocked(const WindowState& window) const override;
    std::uint64_t onScreenRevisionLocked() const override;
    bool listedInAXWindowsLocked(const WindowState& window) const override;

  private:
    void forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID) override;

    // Made in this order (an area made later may hold one made earlier), destroyed in reverse.
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<Unresponsive> unresponsive_;
    std::unique_ptr<Capture> capture_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<Announcements> announcements_;
    std::unique_ptr<WindowServer> windowServer_;
    std::unique_ptr<Displays> displays_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<Power> power_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<LoginItems> loginItems_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SkyLight> skyLight_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<StageManager> stageManager_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<Bundle> bundle_;
    std::unique_ptr<Updates> updates_;
    // Not guarded: set and read only by the thread that installs and uninstalls.
    std::vector<std::function<void()>> onDestroyed_;
};

}  // namespace sim
