/*
 * Scripts the login-item service. One Backend, installed as the process's login-item backend,
 * turns each register or unregister into a call made under the kernel's lock. That call records
 * itself in this area's list and in the kernel's journal, then either fails with the scripted
 * error or sets the registered flag. The test-facing methods read and change the same state under
 * the same lock.
 */
#include "sim/loginitems/LoginItems.h"

#include <expected>
#include <memory>
#include <utility>

#include "platform/servicemanagement/SMAppService.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace sm = platform::servicemanagement;
using platform::foundation::NSError;

class LoginItems::Backend final : public sm::LoginItemBackend {
  public:
    Backend(Kernel& kernel, LoginItems& items) : kernel_(kernel), items_(items) {}

    std::expected<void, NSError> registerMainApp() override { return call(true); }
    std::expected<void, NSError> unregisterMainApp() override { return call(false); }

  private:
    std::expected<void, NSError> call(bool registering) {
        auto lock = kernel_.lock();
        State& state = items_.state_;
        const char* name = registering ? "register" : "unregister";
        // The call is listed and journalled before the failure is checked, so failed calls appear
        // too. A failure is never cleared here: it stays until replaced with nullopt, and
        // registered is left unchanged while it stands.
        state.calls.emplace_back(name);
        const auto& failure = registering ? state.registerFailure : state.unregisterFailure;
        kernel_.record({"servicemanagement", name, 0, "", std::nullopt, "",
                        failure ? static_cast<int>(failure->code) : 0});
        if (failure) return std::unexpected(*failure);
        state.registered = registering;
        return {};
    }

    Kernel& kernel_;
    LoginItems& items_;
};

LoginItems::LoginItems(Kernel& kernel) : kernel_(kernel) {}

LoginItems::~LoginItems() = default;

void LoginItems::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this), sm::installLoginItemBackend,
                     sm::installedLoginItemBackend);
}

void LoginItems::failRegister(std::optional<NSError> error) {
    auto lock = kernel_.lock();
    state_.registerFailure = std::move(error);
}

void LoginItems::failUnregister(std::optional<NSError> error) {
    auto lock = kernel_.lock();
    state_.unregisterFailure = std::move(error);
}

bool LoginItems::registered() const {
    auto lock = kernel_.lock();
    return state_.registered;
}

std::vector<std::string> LoginItems::calls() const {
    auto lock = kernel_.lock();
    return state_.calls;
}

}  // namespace sim
