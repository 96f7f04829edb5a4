// The shared application object of the process: its delegate and the callbacks of a run
// (did finish launching, did become active, will terminate, in that order), its activation
// policy, its activation ignoring other applications, termination that ends the main loop, and
// the standard about panel. The machine behind it is the application backend (one per
// process, installed by the host): it knows which process this application is, sets its
// policy, makes it frontmost and runs the main loop. Without a backend there is no own process
// (0), activation and the main loop do nothing, and termination still calls the delegate.
// Installing another backend (or none) ends what belonged to the last one: the run (launched,
// running, terminated) starts afresh and the about panel is let go, so that nothing made on one
// machine is shown on, or talks to, the next.
//
// Becoming active is learnt from the workspace: whenever the workspace announces the
// activation of this process (whoever activated it), the delegate hears
// applicationDidBecomeActive and NSApplicationDidBecomeActiveNotification is posted on the
// default notification centre, both on the main queue. Main thread only.
#pragma once

#include <sys/types.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/cf/Image.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace platform::appkit {

class NSWindow;

inline constexpr std::string_view NSApplicationDidBecomeActiveNotification =
    "NSApplicationDidBecomeActiveNotification";

// The options of the standard about panel; each value keeps its type (an image under the
// application-icon key, texts under the others), and a value of another type is ignored.
using NSAboutPanelOptions = std::map<std::string, std::any, std::less<>>;
inline constexpr std::string_view NSAboutPanelOptionApplicationIcon = "ApplicationIcon";
inline constexpr std::string_view NSAboutPanelOptionApplicationName = "ApplicationName";
inline constexpr std::string_view NSAboutPanelOptionApplicationVersion = "ApplicationVersion";
inline constexpr std::string_view NSAboutPanelOptionVersion = "Version";
inline constexpr std::string_view NSAboutPanelOptionCredits = "Credits";

class NSApplicationDelegate {
  public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
};

// What the standard about panel shows, as the application resolved it from the options and,
// for what they do not give, from the main bundle (its name, short version and version).
struct AboutPanelContent {
    std::string applicationName;
    std::string version;  // "Version 1.0 (3)"; empty when neither version is known
    std::string credits;
    bool hasIcon = false;
};

class ApplicationBackend {
  public:
    virtual ~ApplicationBackend() = default;
    // The process id of this application; 0 when the machine has none for it.
    virtual pid_t ownProcessIdentifier() = 0;
    // Sets this process's activation policy; false when there is no own process.
    virtual bool setActivationPolicy(NSApplicationActivationPolicy policy) = 0;
    // Makes this process frontmost (the workspace announces it); `ignoringOtherApps` recorded.
    virtual void activate(bool ignoringOtherApps) = 0;
    // Runs the main loop until `running` answers false (checked after each job).
    virtual void runMainLoop(const std::function<bool()>& running) = 0;
    // The application has terminated; its main loop has ended.
    virtual void terminated() = 0;
    // The standard about panel was ordered front with this content.
    virtual void aboutPanelShown(const AboutPanelContent& content) = 0;
};

// Installs the process's application backend; nullptr uninstalls it. When the backend changes,
// the shared application forgets its run and its about panel (see above). Called while no
// main-thread work runs.
void installApplicationBackend(std::shared_ptr<ApplicationBackend> backend);
std::shared_ptr<ApplicationBackend> installedApplicationBackend();

class NSApplication {
  public:
    // The process's application object, made on first use.
    static NSApplication& shared();

    // The delegate is held weakly, as the platform holds it.
    void setDelegate(std::weak_ptr<NSApplicationDelegate> delegate);
    std::shared_ptr<NSApplicationDelegate> delegate() const { return delegate_.lock(); }

    // Sets the policy of this process, as the workspace's NSRunningApplication of the own
    // process then reads it; false (and nothing changes) when the machine has no own process.
    bool setActivationPolicy(NSApplicationActivationPolicy policy);
    // The policy of the own process; regular without one.
    NSApplicationActivationPolicy activationPolicy() const;
    // Makes this application the frontmost one; the delegate hears did-become-active when the
    // workspace announces it (not when it already was frontmost).
    void activateIgnoringOtherApps(bool flag);
    // Whether this application is the frontmost one.
    bool isActive() const;

    // Launching: the delegate hears did-finish-launching (once per run of the process).
    void finishLaunching();
    // finishLaunching, then the main loop until terminate. Returns when the loop ended; the
    // process goes on.
    void run();
    bool isRunning() const { return running_; }
    // The delegate hears will-terminate, then the main loop ends. Never leaves the process;
    // a second call does nothing.
    void terminate();
    bool isTerminated() const { return terminated_; }

    // The application's icon; null until set.
    const platform::cf::ImageRef& applicationIconImage() const { return icon_; }
    void setApplicationIconImage(platform::cf::ImageRef icon) { icon_ = std::move(icon); }

    // Shows the standard about panel with these options (name, versions, credits, icon; each
    // missing one taken from the application: its process's name and its icon), recording
    // what it shows. A second call brings the same panel to the front with its new content.
    void orderFrontStandardAboutPanelWithOptions(const NSAboutPanelOptions& options);
    // The about panel, once it was shown.
    std::shared_ptr<NSWindow> aboutPanel() const { return aboutPanel_; }

  private:
    friend void installApplicationBackend(std::shared_ptr<ApplicationBackend> backend);

    NSApplication();
    void didActivate(pid_t pid);

    std::weak_ptr<NSApplicationDelegate> delegate_;
    bool launched_ = false;
    bool running_ = false;
    bool terminated_ = false;
    platform::cf::ImageRef icon_;
    std::shared_ptr<NSWindow> aboutPanel_;
    platform::foundation::NSObjectProtocol activationObserver_;
};

}  // namespace platform::appkit
