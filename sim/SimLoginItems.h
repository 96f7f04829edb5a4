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

struct LoginItemsState {
    bool registered = false;
    std::optional<platform::foundation::NSError> registerFailure;
    std::optional<platform::foundation::NSError> unregisterFailure;
    std::vector<std::string> calls;  // "register", "unregister"
};

}  // namespace sim
