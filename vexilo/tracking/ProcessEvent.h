// What the process watcher reports: a regular application about to launch, launched,
// activated or deactivated (each with the running application), an application terminated
// (its process id), and a change of the active Space.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <utility>

#include "platform/appkit/NSRunningApplication.h"

namespace vexilo {

class ProcessEvent {
  public:
    enum class Kind {
        applicationWillLaunch,
        applicationLaunched,
        applicationTerminated,
        applicationActivated,
        applicationDeactivated,
        spaceChanged,
    };
    using Application = platform::appkit::NSRunningApplicationRef;

    static ProcessEvent applicationWillLaunch(Application application) {
        return ProcessEvent(Kind::applicationWillLaunch, std::move(application));
    }
    static ProcessEvent applicationLaunched(Application application) {
        return ProcessEvent(Kind::applicationLaunched, std::move(application));
    }
    static ProcessEvent applicationTerminated(pid_t pid) {
        return ProcessEvent(Kind::applicationTerminated, nullptr, pid);
    }
    static ProcessEvent applicationActivated(Application application) {
        return ProcessEvent(Kind::applicationActivated, std::move(application));
    }
    static ProcessEvent applicationDeactivated(Application application) {
        return ProcessEvent(Kind::applicationDeactivated, std::move(application));
    }
    static ProcessEvent spaceChanged() { return ProcessEvent(Kind::spaceChanged, nullptr); }

    Kind kind() const { return kind_; }
    // The running application (held for as long as the event lives); null for
    // applicationTerminated and spaceChanged.
    const Application& application() const { return application_; }
    // The application's process id, or the terminated one; 0 for spaceChanged.
    pid_t pid() const { return pid_; }

    // The same case about the same process.
    friend bool operator==(const ProcessEvent& a, const ProcessEvent& b) {
        return a.kind_ == b.kind_ && a.pid_ == b.pid_;
    }

  private:
    ProcessEvent(Kind kind, Application application, pid_t pid = 0)
        : kind_(kind),
          application_(std::move(application)),
          pid_(application_ ? application_->processIdentifier() : pid) {}

    Kind kind_;
    Application application_;
    pid_t pid_;
};

// The case's name as declared ("applicationLaunched").
std::string_view toString(ProcessEvent::Kind kind);

}  // namespace vexilo
