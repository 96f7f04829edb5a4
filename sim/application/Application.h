// The application area of the simulated machine: this application's own process as the shared
// application object (NSApplication.h) sees it. The process is the World's own application
// (World::setOwnApplication); setting the activation policy changes that process's record, so
// the workspace reports it; activation makes it frontmost through the kernel, which announces
// the deactivation of the previous application and the activation of this one on the
// workspace's centre. The main loop runs the deterministic runtime until the application
// terminates (or a day of virtual time has passed); a host may give it a person at the machine
// (setPersonAtTheMachine) who acts while the loop runs. Each call is journalled in the area
// "appkit": "setActivationPolicy" (name: the policy, result 1 when set), "activate" (name
// "ignoringOtherApps" or ""), "terminate", "orderFrontStandardAboutPanel" (name: the
// application name shown).
//
// Not simulated: a main loop on real threads (run returns at once; the host's runtime runs the
// main queue), the Dock and menu bar that the policy switches (no Dock item is drawn either
// way), the application hiding or losing activation by itself, and the process ending after
// terminate (the process goes on: a run ends, the program does not).
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

#include "platform/appkit/NSApplication.h"

namespace sim {

class Kernel;
class Installation;

class Application {
  public:
    explicit Application(Kernel& kernel);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // What the about panel showed, in the order it was shown.
    std::vector<platform::appkit::AboutPanelContent> aboutPanels() const;
    // How often the application was terminated (0 or 1 in a run).
    int terminations() const;

    // What a person does at the machine while the application runs: the next main loop on the
    // deterministic runtime calls it once as it starts (after the launch), on the main thread
    // and outside any job, so it may move virtual time; the loop then goes on until the
    // application terminates (at once when the person quit it). Main thread only.
    void setPersonAtTheMachine(std::function<void()> person);

    // Puts the application backend in.
    void installInto(Installation& installation);

  private:
    class Backend;
    struct State {
        std::vector<platform::appkit::AboutPanelContent> aboutPanels;
        int terminations = 0;
    };

    Kernel& kernel_;
    State state_;                   // guarded by the kernel's lock
    std::function<void()> person_;  // main thread only
};

}  // namespace sim
