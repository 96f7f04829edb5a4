// A running application as the workspace reports it: process id, bundle identifier, name,
// activation policy and its hidden and terminated state, and the requests that hide, show,
// activate and terminate it. The object stands for one process; its state properties read the
// workspace backend each time, so they follow the process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cf/Image.h"

namespace platform::appkit {

using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;

enum NSApplicationActivationPolicy : NSInteger {
    NSApplicationActivationPolicyRegular = 0,     // a Dock icon and a menu bar
    NSApplicationActivationPolicyAccessory = 1,   // no Dock icon, may show windows
    NSApplicationActivationPolicyProhibited = 2,  // no user interface of its own
};

// How activate brings an application forward; 0 is no options.
using NSApplicationActivationOptions = NSUInteger;
inline constexpr NSApplicationActivationOptions NSApplicationActivateAllWindows = 1 << 0;
inline constexpr NSApplicationActivationOptions NSApplicationActivateIgnoringOtherApps = 1 << 1;

class NSRunningApplication;
using NSRunningApplicationRef = std::shared_ptr<const NSRunningApplication>;

class NSRunningApplication {
  public:
    // The application of process `pid`, or null when no such process runs.
    static NSRunningApplicationRef runningApplicationWithProcessIdentifier(pid_t pid);
    // This application's own process (NSApplication.h), or null when the machine has none.
    static NSRunningApplicationRef currentApplication();

    pid_t processIdentifier() const { return pid_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    const std::optional<std::string>& localizedName() const { return localizedName_; }
    // The application's icon image as the workspace gave it when this object was made; null
    // for an application without one.
    const platform::cf::ImageRef& icon() const { return icon_; }

    // Live state. Once the process has ended (or with no workspace backend) the policy keeps
    // its last value, isHidden is false and isTerminated true.
    NSApplicationActivationPolicy activationPolicy() const;
    bool isHidden() const;
    bool isTerminated() const;

    // Requests to the process; each answers whether the request was delivered (false once the
    // process has ended, or with no workspace backend). Terminating asks the application to
    // quit; force-terminating ends it without asking.
    bool hide() const;
    bool unhide() const;
    bool activateWithOptions(NSApplicationActivationOptions options) const;
    bool terminate() const;
    bool forceTerminate() const;

    // The same process.
    friend bool operator==(const NSRunningApplication& a, const NSRunningApplication& b) {
        return a.pid_ == b.pid_;
    }

    // Made by the workspace; public for make_shared only.
    struct Token {};
    NSRunningApplication(Token, pid_t pid, std::optional<std::string> bundleIdentifier,
                         std::optional<std::string> localizedName,
                         NSApplicationActivationPolicy policy,
                         platform::cf::ImageRef icon = nullptr);

  private:
    pid_t pid_;
    std::optional<std::string> bundleIdentifier_;
    std::optional<std::string> localizedName_;
    NSApplicationActivationPolicy launchPolicy_;
    platform::cf::ImageRef icon_;
};

}  // namespace platform::appkit
