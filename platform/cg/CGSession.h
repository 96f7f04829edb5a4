// The window server's description of the login session: a dictionary that, among other keys,
// holds kCGSSessionScreenIsLockedKey (a true Boolean) while the session's screen is locked and
// leaves it out otherwise. Forwards to the installed session backend; with none installed there
// is no session to describe and the call answers null.
#pragma once

#include <memory>
#include <string_view>

#include "platform/cf/Dictionary.h"

namespace platform::cg {

inline constexpr std::string_view kCGSSessionScreenIsLockedKey = "CGSSessionScreenIsLocked";

// The current session's dictionary; null when the window server gives none.
cf::DictionaryRef CGSessionCopyCurrentDictionary();

class SessionBackend {
  public:
    virtual ~SessionBackend() = default;
    virtual cf::DictionaryRef currentSessionDictionary() = 0;
};

// Installs the process's session backend; nullptr uninstalls it.
void installSessionBackend(std::shared_ptr<SessionBackend> backend);
std::shared_ptr<SessionBackend> installedSessionBackend();

}  // namespace platform::cg
