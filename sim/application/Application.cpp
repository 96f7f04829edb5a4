/*
 * Connects the shared application object's calls to the kernel through a nested backend that the
 * installation puts in. Each backend call first looks up the World's own application pid, which is
 * 0 when none is set. It journals under "appkit" and then acts on the kernel. The about panels and
 * termination count it keeps are read back by the area's getters under the kernel's lock. The main
 * loop runs only on the deterministic runtime, and it gives the person at the machine its single
 * turn.
 */
#include "sim/application/Application.h"

#include <chrono>
#include <string>
#include <utility>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Runtime.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace appkit = platform::appkit;

class Application::Backend final : public appkit::ApplicationBackend {
  public:
    Backend(Kernel& kernel, Application& area) : kernel_(kernel), area_(area) {}

    pid_t ownProcessIdentifier() override {
        auto lock = kernel_.lock();
        return kernel_.ownApplicationLocked().value_or(0);
    }

    bool setActivationPolicy(appkit::NSApplicationActivationPolicy policy) override {
        // With no own application the call is still journalled, with result 0, and nothing
        // changes.
        const pid_t pid = own();
        record("setActivationPolicy", pid, std::to_string(policy), pid != 0);
        if (pid == 0) return false;
        kernel_.setActivationPolicy(pid, policy);
        return true;
    }

    void activate(bool ignoringOtherApps) override {
        const pid_t pid = own();
        record("activate", pid, ignoringOtherApps ? "ignoringOtherApps" : "", pid != 0);
        if (pid != 0) kernel_.activate(pid);
    }

    void runMainLoop(const std::function<bool()>& running) override {
        // A run on the deterministic runtime moves virtual time until the application
        // terminates; a day is the bound of a loop that nothing ends.
        auto* deterministic = dynamic_cast<platform::runtime::DeterministicRuntime*>(
            platform::runtime::installedRuntime());
        if (!deterministic) return;
        // Clearing person_ before the call makes it run at most once per setting. A person set
        // during this call is kept for the next loop.
        if (auto person = std::exchange(area_.person_, {})) person();
        // Stops when `running` returns false or after 24 virtual hours, whichever comes first.
        deterministic->runUntil([&] { return !running(); }, std::chrono::hours(24));
    }

    void terminated() override {
        const pid_t pid = own();
        auto lock = kernel_.lock();
        // Counted under the lock because terminations() reads it under the same lock.
        ++area_.state_.terminations;
        kernel_.record({"appkit", "terminate", pid, "", std::nullopt, "", 1});
    }

    void aboutPanelShown(const appkit::AboutPanelContent& content) override {
        const pid_t pid = own();
        auto lock = kernel_.lock();
        area_.state_.aboutPanels.push_back(content);
        kernel_.record({"appkit", "orderFrontStandardAboutPanel", pid, "", std::nullopt,
                        content.applicationName, 1});
    }

  private:
    pid_t own() {
        auto lock = kernel_.lock();
        return kernel_.ownApplicationLocked().value_or(0);
    }
    void record(std::string call, pid_t pid, std::string name, bool result) {
        auto lock = kernel_.lock();
        kernel_.record(
            {"appkit", std::move(call), pid, "", std::nullopt, std::move(name), result ? 1 : 0});
    }

    Kernel& kernel_;
    Application& area_;
};

Application::Application(Kernel& kernel) : kernel_(kernel) {}

Application::~Application() = default;

void Application::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this), appkit::installApplicationBackend,
                     appkit::installedApplicationBackend);
}

std::vector<appkit::AboutPanelContent> Application::aboutPanels() const {
    auto lock = kernel_.lock();
    return state_.aboutPanels;
}

int Application::terminations() const {
    auto lock = kernel_.lock();
    return state_.terminations;
}

void Application::setPersonAtTheMachine(std::function<void()> person) {
    person_ = std::move(person);
}

}  // namespace sim
