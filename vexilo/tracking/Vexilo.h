// The window library as an embedding application sees it: one object, `Vexilo::shared()`, that
// it starts, queries, subscribes to and stops. The facade owns the window tracker (and through
// it the store and the process watcher), the Dock badge store with its serial badge queue, and
// the per-application states it hands out. It keeps three observable lists of applications
// (the frontmost one, the tracked ones, the launching ones) current from the process watcher's
// events and its own subscription to the window events, from the moment it is made.
//
// Its fields are confined to the main thread: the asynchronous operations move there before
// touching them, process events arrive there, window events are re-delivered through the main
// queue in arrival order, and launch time-outs and badge follow-ups run there. Dock reads run
// on the badge queue, never on the main thread. Observed fields announce through the facade's
// registrar: a write of the value held stays silent, the work-item fields announce every
// write, and an in-place change of a list announces once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/cf/RunLoop.h"
#include "platform/observation/Observation.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Job.h"
#include "platform/runtime/Subject.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/PermissionState.h"
#include "vexilo/discovery/WindowOperations.h"
#include "vexilo/tracking/AppWindowState.h"
#include "vexilo/tracking/DockBadgeStore.h"
#include "vexilo/tracking/ProcessEvent.h"
#include "vexilo/tracking/WindowEvent.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

class Vexilo final : public std::enable_shared_from_this<Vexilo> {
  public:
    using Application = platform::appkit::NSRunningApplicationRef;
    using Records = std::vector<CapturedWindow>;
    using Duration = platform::runtime::Duration;
    // (level word, message, details): the embedding application's view of the log.
    using LogHandler = std::function<void(std::string_view level, std::string_view message,
                                          std::optional<std::string_view> details)>;
    enum class QuitMode { terminate, forceTerminate };

    // The observed fields, as the registrar names them.
    enum Property : platform::observation::PropertyID {
        headlessProperty,
        frontmostApplicationProperty,
        trackedApplicationsProperty,
        launchingApplicationsProperty,
        cancellablesProperty,
        badgePollTimerProperty,
        badgeRefreshInFlightProperty,
        wakeCooldownWorkProperty,
        launchTimeoutWorkProperty,
    };

    // An application announced as launching leaves the launching list this long after its
    // last announcement when it shows no window.
    static constexpr Duration kLaunchTimeout = std::chrono::seconds(30);
    static constexpr Duration kBadgePollInterval = std::chrono::seconds(1);
    static constexpr Duration kQuitPollInterval = std::chrono::milliseconds(200);
    static constexpr Duration kWakeFirstProbeDelay = std::chrono::seconds(1);
    static constexpr Duration kWakeProbeBudget = std::chrono::seconds(15);

    // The process's facade, made on first use (safe under concurrent first use; call the first
    // time on the main thread) and never destroyed.
    static const std::shared_ptr<Vexilo>& shared();
    // A separate facade (tests). Main thread.
    [[nodiscard]] static std::shared_ptr<Vexilo> create();
    ~Vexilo();
    Vexilo(const Vexilo&) = delete;
    Vexilo& operator=(const Vexilo&) = delete;

    // Observed fields; main thread. Reading registers interest.
    bool headless() const;
    // Also copies the value into the library-wide flag, the tracker and the tracker's
    // screenshot service, on every write; observers hear only of a real change.
    void setHeadless(bool headless);
    Application frontmostApplication() const;
    std::vector<Application> trackedApplications() const;
    std::vector<Application> launchingApplications() const;
    std::size_t cancellableCount() const;
    bool isBadgePolling() const;  // the poll timer is set
    bool badgeRefreshInFlight() const;
    bool hasWakeCooldownWork() const;
    bool hasLaunchTimeout(pid_t pid) const;
    std::size_t launchTimeoutCount() const;

    // Fixed parts; any thread.
    const std::shared_ptr<WindowTracker>& tracker() const { return tracker_; }
    const std::shared_ptr<DockBadgeStore>& badgeStore() const { return badgeStore_; }
    const platform::runtime::SerialQueue& badgeQueue() const { return badgeQueue_; }

    // Forwarded as the store offers them; any thread.
    double previewCacheDuration() const;
    void setPreviewCacheDuration(double seconds);
    std::unordered_set<pid_t> ignoredPIDs() const;
    void setIgnoredPIDs(std::unordered_set<pid_t> pids);
    // Every window event, delivered on the thread that sends it; nothing is replayed.
    platform::runtime::Publisher<WindowEvent> events() const;
    platform::runtime::Publisher<ProcessEvent> processEvents() const;
    PermissionState permissionState() const;

    // The library's logging switch and handler; any thread. Reading the handler always gives
    // none: it is installed into the logger, which keeps no way back to it.
    static bool loggingEnabled();
    static void setLoggingEnabled(bool enabled);
    static LogHandler logHandler();
    static void setLogHandler(LogHandler handler);

    // Starts and stops tracking (stop first stops badge polling); repeatable. Main thread.
    void start();
    void stop();

    // Queries answered from the store on the main thread, newest interaction first (stable);
    // they start no discovery, so a process never scanned gives an empty list.
    platform::runtime::Task<Records> windowsFor(Application application);
    platform::runtime::Task<Records> windowsForPID(pid_t pid);
    platform::runtime::Task<Records> windowsForBundleID(std::string bundleID);
    platform::runtime::Task<Records> allWindows();  // in the store's order
    platform::runtime::Task<std::optional<CapturedWindow>> windowWithID(
        platform::cg::CGWindowID id);
    // Captures the process's missing and stale previews away from the main thread and waits.
    platform::runtime::Task<void> refreshPreviewsFor(Application application);
    platform::runtime::Task<void> performFullScan();

    // The state of the process, made on first request. Main thread.
    std::shared_ptr<AppWindowState> appStateFor(pid_t pid);
    std::shared_ptr<AppWindowState> appStateFor(const Application& application);
    bool hasAppState(pid_t pid) const;

    // Closes the window; on success the store forgets it at once (a later discovery of it is
    // not stored) and its windowDisappeared is sent. The close's error is passed on unchanged.
    platform::runtime::Task<WindowOperationResult<>> closeWindow(CapturedWindow window);
    // Asks the window's application to quit and returns at once; once it has quit (polled every
    // 0.2 s until `timeout` seconds have passed) everything known of it is removed. Main thread.
    void quitApplication(const CapturedWindow& window, QuitMode mode, double timeout);

    // Dock badges; main thread, each returns at once and reads the Dock on the badge queue.
    void refreshBadge(pid_t pid);
    void refreshAllBadges();
    void startBadgePolling();
    void stopBadgePolling();
    void handleWake();

  private:
    struct Token {};

  public:
    explicit Vexilo(Token);

  private:
    using WorkItem = platform::runtime::WorkItem;

    void subscribe();
    void handleProcessEvent(const ProcessEvent& event);
    void handleWindowEvent(const WindowEvent& event);
    // A process that ended: its launch time-out, list entries and badge go; its state advances.
    void forgetProcess(pid_t pid);
    void windowsChanged(pid_t pid);
    void windowIDChanged(platform::cg::CGWindowID id);
    void bumpState(pid_t pid);
    void bumpEveryState();
    void scheduleLaunchTimeout(pid_t pid);
    void cancelLaunchTimeout(pid_t pid);
    void launchTimedOut(pid_t pid);
    void removeApplication(std::vector<Application>& list, Property property, pid_t pid);
    template <class T, class Equal>
    void assignObserved(T& field, T value, Property property, Equal equal);
    void setTrackedApplications(std::vector<Application> applications);
    void setFrontmostApplication(Application application);
    void setBadgeRefreshInFlight(bool inFlight);
    void setWakeCooldownWork(std::optional<WorkItem> work);
    void applicationQuitCleanup(pid_t pid);
    void stopBadgePollingAsAsked(bool byEmbedder);
    void pollBadges();
    void restartBadgesAfterWake(std::uint64_t stopGeneration);
    void finishPollRestart(std::uint64_t stopGeneration);
    std::vector<pid_t> statePIDs() const;
    friend platform::runtime::Task<void> runWakeCanary(std::weak_ptr<Vexilo> weak,
                                                       std::uint64_t stopGeneration);
    friend platform::runtime::Task<void> pollQuit(std::weak_ptr<Vexilo> weak,
                                                  Application application, double timeout);

    platform::observation::ObservationRegistrar registrar_;
    // Main-thread fields, in the order they are made.
    bool headless_ = false;
    Application frontmostApplication_;
    std::vector<Application> trackedApplications_;
    std::vector<Application> launchingApplications_;
    const std::shared_ptr<DockBadgeStore> badgeStore_;
    std::vector<platform::runtime::Subscription> cancellables_;
    std::unordered_map<pid_t, std::shared_ptr<AppWindowState>> appStates_;
    platform::cf::CFRunLoopTimerRef badgePollTimer_;
    const platform::runtime::SerialQueue badgeQueue_;
    bool badgeRefreshInFlight_ = false;
    std::optional<WorkItem> wakeCooldownWork_;
    std::unordered_map<pid_t, WorkItem> launchTimeoutWork_;
    // Advanced by every stop of badge polling that the embedding application makes; a wake
    // recovery restarts polling only when no such stop came after its wake.
    std::uint64_t badgeStopGeneration_ = 0;
    std::shared_ptr<WindowTracker> tracker_;
};

}  // namespace vexilo
