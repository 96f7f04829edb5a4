// The simulated machine: running processes, their windows and accessibility trees, and fault
// knobs, behind the platform's accessibility, workspace, window-server, screen-capture, display
// and SkyLight stand-ins (and the others installed with them). Tests and the demo build a
// World with its verbs (or load one from a scenario file), install it (Installation.h), and
// read its journal of the platform calls the system made. The World is the kernel (Kernel.h)
// with its areas: capture(), session(), loginItems(), input(), permissions(), skyLight() and
// preferences() own their state and verbs in sim/<area>/; the other areas' verbs are still the
// World's own.
//
// What the World does not simulate (yet): display modes and mirroring (a display is a frame,
// see SimDisplays.h), Space kinds (every Space is a plain desktop; a Space mask selects them
// all), full-screen windows having Spaces of their own, window-list options relative to a window
// (answered as without them), desktop elements, the Dock's own upkeep of its items (SimDock.h),
// menus and menu bars, captures refused without the Screen Recording grant (the grant is
// reported, see permissions/Permissions.h, but captures ignore it), the stage of Stage Manager
// (SimStageManager.h), posted event records (journalled with their bytes, without effect; the
// front-process call makes the process frontmost), activation side effects (launching does not
// activate; activate() only moves the frontmost mark and announces it), process ids being reused
// (ids are handed out once), and answers changing during a call: a call that costs time answers
// from the state at its start.
//
// Accessibility objects are numbered per process from 1 (a window, then its close, minimise and
// zoom buttons), so that an element made from a small object id (a remote token) can name them;
// the application element and the system-wide element use the reserved ids of AXUIElement.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXError.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGError.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/sck/SCShareableContent.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/Records.h"
#include "sim/SimAnnouncements.h"
#include "sim/SimDisplays.h"
#include "sim/SimElements.h"
#include "sim/SimEvents.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimStageManager.h"
#include "sim/WindowServerTypes.h"
#include "sim/application/Application.h"
#include "sim/bundle/Bundle.h"
#include "sim/capture/Capture.h"
#include "sim/input/Input.h"
#include "sim/loginitems/LoginItems.h"
#include "sim/menus/Menus.h"
#include "sim/permissions/Permissions.h"
#include "sim/preferences/Preferences.h"
#include "sim/session/Session.h"
#include "sim/skylight/SkyLight.h"
#include "sim/unresponsive/Unresponsive.h"
#include "sim/updates/Updates.h"

namespace sim {

class World;
}  // namespace sim

namespace platform::ax {
class Backend;
class RemoteTokenBackend;
}
namespace platform::appkit {
class Backend;
}
namespace platform::cg {
class WindowServerBackend;
}
namespace platform::skylight {
class Backend;
}
namespace platform::processmanager {
class Backend;
}

namespace sim {

class SimOwnWindows;

class World : public Kernel {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Installs every backend of this World until the installation ends (Installation.h).
    [[nodiscard]] Installation install();
    // Puts every backend of this World into `installation`'s slots.
    void installInto(Installation& installation);
    // Runs `action` when the World is destroyed.
    void onDestroyed(std::function<void()> action);

    // Processes. launchApp answers 0 when the requested pid is taken or was used before.
    pid_t launchApp(const AppSpec& request);
    void quit(pid_t pid);  // the process and its windows end; its registrations are dropped
    void hide(pid_t pid);
    void unhide(pid_t pid);
    void setActivationPolicy(pid_t pid, NSApplicationActivationPolicy policy);
    void activate(pid_t pid);                                   // the frontmost application
    void setQuitBehaviour(pid_t pid, QuitBehaviour behaviour);  // SimWorkspace.cpp

    // Windows. openWindow answers kCGNullWindowID when the process does not run or the
    // requested window number is taken or was used before. New windows open in front.
    CGWindowID openWindow(pid_t pid, const WindowSpec& request);
    void closeWindow(CGWindowID id);
    void minimize(CGWindowID id);
    void restore(CGWindowID id);
    void moveWindow(CGWindowID id, CGPoint position);
    void resizeWindow(CGWindowID id, CGSize size);
    void setTitle(CGWindowID id, std::optional<std::string> title);
    void setFullScreen(CGWindowID id, bool fullScreen);
    // Brings the window to the front of its application and makes it main (un-minimising it).
    void raise(CGWindowID id);

    // Faults. A hung application costs each call on it its messaging time-out and answers
    // kAXErrorCannotComplete; with latency each call costs that much (a latency of at least the
    // time-out behaves as a hang).
    void hang(pid_t pid);
    void resume(pid_t pid);
    void setLatency(pid_t pid, Duration latency);
    // One attribute of one element answers this value (of any type; null is a success without a
    // value) or this error instead of its own. An error also answers sets of the attribute, and
    // the name of an action, "_AXUIElementGetWindow" or "AXUIElementGetPid" fails that call (a
    // number given for the last two is the window number or pid answered).
    void overrideAttribute(const AXUIElementRef& element, std::string_view name,
                           platform::cf::TypeRef value);
    void failAttribute(const AXUIElementRef& element, std::string_view name, AXError error);
    // Only sets of the attribute answer this error; reads answer as before. Cleared with
    // clearOverride(element, "set " + name).
    void failAttributeWrite(const AXUIElementRef& element, std::string_view name, AXError error);
    void clearOverride(const AXUIElementRef& element, std::string_view name);

    // Reading the World.
    std::optional<ProcessState> process(pid_t pid) const;
    std::vector<ProcessState> processes() const;  // in launch order
    std::optional<WindowState> window(CGWindowID id) const;
    std::optional<pid_t> frontmost() const;
    // Fresh handles, as the accessibility interface would hand out (null when there is no such
    // window or button).
    AXUIElementRef windowElement(CGWindowID id) const;
    AXUIElementRef closeButtonElement(CGWindowID id) const;
    AXUIElementRef minimizeButtonElement(CGWindowID id) const;
    AXUIElementRef zoomButtonElement(CGWindowID id) const;
    std::vector<Registration> registrations(pid_t pid) const;

    // The window server (WorldWindowServer.cpp). A window is on screen while it is not
    // minimised, not a ghost, its application is not hidden and one of its Spaces shows.
    // "AXWindows" leaves out a window that is not minimised and whose Spaces all hide, and a
    // window marked so; remote tokens reach every window.
    SpaceID addSpace(const SpaceSpec& request);  // 0 when the requested id is taken
    void setSpaceOnScreen(SpaceID space, bool onScreen);
    // Each display has a current Space (SimWindowServerSpaces.cpp): the one set here, else the
    // lowest-numbered Space of that display on screen, else none. Setting one shows it and
    // hides the display's other Spaces of level 0, as switching desktops does.
    void setCurrentSpace(SpaceID space);
    std::optional<SpaceID> currentSpace(std::uint32_t display) const;
    void setSpaceLevel(SpaceID space, std::int32_t level);
    std::vector<SpaceState> spaces() const;  // by id
    void setWindowSpaces(CGWindowID id, std::vector<SpaceID> spaces);
    void setServerTitle(CGWindowID id, std::optional<std::string> title);
    void setGhost(CGWindowID id, bool ghost);
    bool isOnScreen(CGWindowID id) const;
    std::vector<CGWindowID> windowOrder() const;  // every window, front to back
    // Window-server faults. Without the list, CGWindowListCopyWindowInfo answers null. Raw
    // entries (of any type, malformed on purpose) follow the real ones in every list.
    void setWindowListAvailable(bool available);
    void addRawWindowListEntry(platform::cf::TypeRef entry);
    void clearRawWindowListEntries();
    // One window's answer to "CGSCopySpacesForWindows" (the whole answer), "CGSGetWindowLevel"
    // (a number: the level written) or "CGSCopyWindowProperty" (the property's value); an error
    // fails the call (no answer for the Spaces).
    void overrideWindowServerCall(std::string_view call, CGWindowID id,
                                  platform::cf::TypeRef value);
    void failWindowServerCall(std::string_view call, CGWindowID id, platform::cg::CGError error);
    void clearWindowServerOverride(std::string_view call, CGWindowID id);
    // AXValueCreate answers null for values of `kind` while this is set.
    void setAXValueCreationFails(platform::ax::AXValueType kind, bool fails);
    // The process that stands for this application itself (setOwnApplication, below): its own
    // windows (SimOwnWindows.h) are listed as this process's.
    // A window number for a window of this application's own, never handed out again.
    CGWindowID allocateWindowNumber();
    // The application's own windows (null until the World is installed).
    std::shared_ptr<SimOwnWindows> ownWindows() const;
    // Displays (SimDisplays.h): replaced by these frames, numbered from 1 in this order; the
    // first is the main display.
    void setDisplays(const std::vector<CGRect>& frames);
    std::vector<DisplayState> displays() const;

    // Generic accessibility elements (SimElements.h): null when the process does not run.
    AXUIElementRef addElement(pid_t pid, const ElementSpec& request);
    void setElementAttribute(const AXUIElementRef& element, std::string_view name,
                             platform::cf::TypeRef value);  // null: exists without a value
    void setElementFrame(const AXUIElementRef& element, std::optional<CGRect> frame);
    void removeElement(const AXUIElementRef& element);

    // Stage Manager and other applications' preferences (SimStageManager.h).
    void setStageManagerEnabled(bool enabled);
    bool stageManagerEnabled() const;
    void setStageStripSide(StripSide side);
    // The most tiles the strip holds (six as it starts); the tiles past the display's bottom
    // are still made.
    void setStageStripCapacity(std::size_t tiles);
    std::vector<StageTile> stageTiles();  // brings the strip up to date first
    std::optional<pid_t> windowManager() const;

    // The application the machine stands for, and the screens (SimEvents.h).
    void setOwnApplication(pid_t pid);
    std::optional<pid_t> ownApplication() const;
    std::optional<pid_t> ownApplicationLocked() const override;
    void setApplicationActivationPolicy(pid_t pid, NSApplicationActivationPolicy policy) override {
        setActivationPolicy(pid, policy);
    }
    void setMainScreen(std::optional<std::size_t> index);  // into displays(); none: no main

    // Announcements and their faults (SimAnnouncements.h).
    pid_t launchAppSilently(const AppSpec& request);  // no will-launch, no did-launch
    void quitSilently(pid_t pid);                     // no destroyed burst, no did-terminate
    // The next `count` announcements named `name` (a workspace or accessibility notification)
    // are lost.
    void dropNotifications(std::string_view name, int count = 1);
    // Every announcement is delivered this much later (virtual time under the deterministic
    // runtime), in order.
    void setNotificationLatency(Duration latency);
    // AXObserverCreate for `pid` answers kAXErrorFailure while set.
    void failObserverCreation(pid_t pid, bool fails);
    // `name` (any name, also one outside the accessibility table) to every observer registered
    // on the process, with `element` (null: the application element) and the context of the
    // observer's first registration, or no context.
    void postRawAccessibilityNotification(pid_t pid, AXUIElementRef element, std::string_view name,
                                          RawContext context = RawContext::registered);
    // `name` on the workspace's notification centre with this user info (absent: none), so a
    // missing key or a value of the wrong type reaches the observers.
    void postRawWorkspaceNotification(std::string_view name,
                                      std::optional<platform::foundation::NSUserInfo> userInfo);
    // Posts will-sleep, moves the continuous and wall clocks on by `duration` without running
    // anything, then posts did-wake before or after the timers that fell due meanwhile. Under
    // the real clock the calling thread is blocked for the duration instead (it cannot jump).
    void sleepMachine(Duration duration, WakeOrder order);
    // The notification-centre process ("com.apple.notificationcenterui", accessory) and its
    // banners: a banner is a window of that process, so showing and dismissing one announce
    // "AXWindowCreated" and "AXUIElementDestroyed". showBanner launches the process when needed.
    pid_t launchNotificationCenter();
    CGWindowID showBanner(std::string text);
    void dismissBanner(CGWindowID banner);

    // The areas.
    Session& session() { return *session_; }
    Application& application() { return *application_; }
    Menus& menus() { return *menus_; }
    Bundle& bundle() { return *bundle_; }
    Updates& updates() { return *updates_; }
    const Menus& menus() const { return *menus_; }
    const Application& application() const { return *application_; }
    const Session& session() const { return *session_; }
    LoginItems& loginItems() { return *loginItems_; }
    Capture& capture() { return *capture_; }
    Input& input() { return *input_; }
    Permissions& permissions() { return *permissions_; }
    const Permissions& permissions() const { return *permissions_; }
    SkyLight& skyLight() { return *skyLight_; }
    Preferences& preferences() { return *preferences_; }
    Unresponsive& unresponsive() { return *unresponsive_; }
    const Preferences& preferences() const { return *preferences_; }
    const SkyLight& skyLight() const { return *skyLight_; }
    const Input& input() const { return *input_; }
    const Capture& capture() const { return *capture_; }
    const LoginItems& loginItems() const { return *loginItems_; }

    // The person drags own window `number` by `delta` (global points, y down); answers whether
    // it moved (a window that is not movable stays). Main thread.
    bool dragOwnWindow(CGWindowID number, CGPoint delta);

  private:
    friend class SimAccessibility;
    friend class SimWorkspace;
    friend class SimWindowServer;
    friend class SimRemoteTokens;
    friend class SimSkyLight;
    friend class SimProcessManager;
    friend class SimScreenCapture;
    friend struct SimWindowCapture;
    friend class SimDisplays;
    friend class SimElements;
    friend class SimEvents;
    friend class SimStageManager;
    friend class SimOwnWindows;

    enum class ObjectKind { window, closeButton, minimizeButton, zoomButton, element };
    struct UiObject {
        ObjectKind kind;
        CGWindowID window;
    };
    struct Process {
        ProcessState state;
        std::uint64_t nextObjectID = 1;
        std::map<std::uint64_t, UiObject> objects;
    };
    using OverrideKey = std::tuple<pid_t, std::uint64_t, std::string>;
    using Override = std::variant<platform::cf::TypeRef, AXError>;

    AXUIElementRef buttonElement(CGWindowID id,
                                 std::optional<std::uint64_t> WindowState::*button) const;

    // The kernel's services (Kernel.h).
    StackHit hitTestLocked(CGPoint global) const override;
    double mainDisplayHeightLocked() const override;
    void activateApplication(pid_t pid) override;
    ProcessState* processStateLocked(pid_t pid) override;

    // Called with mutex_ held.
    Process* findProcess(pid_t pid);
    const Process* findProcess(pid_t pid) const;
    void electMain(Process& process);
    void removeWindow(Process& process, CGWindowID id);
    void closeLocked(CGWindowID id);
    void minimizeLocked(CGWindowID id);
    void restoreLocked(CGWindowID id);
    void raiseLocked(CGWindowID id);
    void zoomLocked(CGWindowID id);
    bool onScreenLocked(const WindowState& window) const;
    bool listedInAXWindowsLocked(const WindowState& window) const;
    std::optional<SpaceID> currentSpaceLocked(std::uint32_t display) const;
    void eraseFromStacking(CGWindowID id);
    // Announcements (SimAnnouncements.cpp). A ChangeLock holds mutex_ and, once released,
    // delivers what the change announced; the helpers are called with it held.
    class ChangeLock;
    pid_t launchLocked(const AppSpec& request);
    void quitLocked(pid_t pid);
    void setHiddenLocked(Process& process, bool hidden);
    void activateLocked(pid_t pid);
    void announceAXLocked(pid_t pid, std::uint64_t objectID, std::string_view name);
    void announceWorkspaceLocked(std::string_view name, const Process* process);
    void flushAnnouncements();

    // Everything from here to alive_ is guarded by mutex_ (the kernel's lock).
    std::map<pid_t, Process> processes_;
    std::vector<pid_t> launchOrder_;
    std::map<OverrideKey, Override> overrides_;
    std::vector<Registration> registrations_;
    std::optional<pid_t> frontmost_;
    std::set<pid_t> usedPids_;
    std::set<CGWindowID> usedWindowIDs_;
    pid_t nextPid_ = 400;
    CGWindowID nextWindowID_ = 1000;
    // The window server.
    std::map<SpaceID, SpaceState> spaces_{{kDesktopSpace, {kDesktopSpace, true, 0}}};
    SpaceID nextSpaceID_ = kDesktopSpace + 1;
    std::map<std::uint32_t, SpaceID> currentSpaces_;  // by display; see setCurrentSpace
    std::vector<CGWindowID> stacking_;                // front to back
    bool windowListAvailable_ = true;
    std::vector<platform::cf::TypeRef> rawWindowListEntries_;
    using WindowServerOverride = std::variant<platform::cf::TypeRef, platform::cg::CGError>;
    std::map<std::pair<std::string, CGWindowID>, WindowServerOverride> windowServerOverrides_;
    std::set<platform::ax::AXValueType> failingValueKinds_;
    std::vector<DisplayState> displays_{{1, kDefaultDisplayFrame}};
    ElementsState elements_;
    StageManagerState stage_;
    EventsState events_;
    AnnouncementState announcements_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<LoginItems> loginItems_;
    std::unique_ptr<Capture> capture_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<SkyLight> skyLight_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<Unresponsive> unresponsive_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<Bundle> bundle_;
    std::unique_ptr<Updates> updates_;
    // Not guarded: set and read only by the thread that installs and uninstalls.
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
    std::vector<std::function<void()>> onDestroyed_;
    // The own windows of the last installation: they stay readable (the picture of the last
    // desktop) until the next install.
    std::shared_ptr<SimOwnWindows> ownWindowsBackend_;
};

class World::ChangeLock {
  public:
    explicit ChangeLock(World& world) : world_(world), lock_(world.mutex_) {}
    ~ChangeLock() {
        lock_.unlock();
        world_.flushAnnouncements();
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

  private:
    World& world_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace sim
