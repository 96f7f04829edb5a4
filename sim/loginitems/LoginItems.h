// The login-item service of the simulated machine: registering and unregistering the
// application itself succeed, and change whether it is registered, unless a failure was
// scripted for that call (a standing failure, until cleared). Every call is recorded (area
// "servicemanagement", call "register" or "unregister", result 0 or the error's code).
//
// Not simulated: approval by the user in the system's settings, and the state persisting past
// the World.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"

namespace sim {

class Kernel;
class Installation;

class LoginItems {
  public:
    explicit LoginItems(Kernel& kernel);
    ~LoginItems();
    LoginItems(const LoginItems&) = delete;
    LoginItems& operator=(const LoginItems&) = delete;

    // The next registrations (unregistrations) fail with `error` until cleared with nullopt.
    void failRegister(std::optional<platform::foundation::NSError> error);
    void failUnregister(std::optional<platform::foundation::NSError> error);
    bool registered() const;
    // Every call made, in order: "register", "unregister".
    std::vector<std::string> calls() const;

    // Puts the login-item backend in.
    void installInto(Installation& installation);

  private:
    class Backend;
    struct State {
        bool registered = false;
        std::optional<platform::foundation::NSError> registerFailure;
        std::optional<platform::foundation::NSError> unregisterFailure;
        std::vector<std::string> calls;
    };

    Kernel& kernel_;
    State state_;  // guarded by the kernel's lock
};

}  // namespace sim
