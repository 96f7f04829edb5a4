// The login-item service: registers the application itself to open at login, or unregisters it.
// Each call succeeds or fails with an error that carries a localized description. The calls
// forward to the login-item backend installed for the process (the simulated machine's); with
// none installed every call fails, and nothing outside that backend is touched.
#pragma once

#include <expected>
#include <memory>

#include "platform/foundation/NSError.h"

namespace platform::servicemanagement {

using platform::foundation::NSError;

class SMAppService {
  public:
    // The login-item service of the main application.
    static SMAppService mainApp() { return SMAppService(); }

    // The platform's register(): a keyword in C++, hence the longer name.
    std::expected<void, NSError> registerService() const;
    std::expected<void, NSError> unregisterService() const;

  private:
    SMAppService() = default;
};

class LoginItemBackend {
  public:
    virtual ~LoginItemBackend() = default;
    virtual std::expected<void, NSError> registerMainApp() = 0;
    virtual std::expected<void, NSError> unregisterMainApp() = 0;
};

// Installs the process's login-item backend; nullptr uninstalls it.
void installLoginItemBackend(std::shared_ptr<LoginItemBackend> backend);
std::shared_ptr<LoginItemBackend> installedLoginItemBackend();

}  // namespace platform::servicemanagement
