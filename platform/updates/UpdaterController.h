// The software-update framework's standard updater controller: made with its updater started
// at once or not, and with an updater delegate and a user-driver delegate or none; its
// check-for-updates action (the user asked) hands the check to the framework, whose answer
// the framework shows. The update backend (installed by the host; the simulated machine
// provides one that never touches the network) is told of each controller and each check;
// without a backend a controller is made, its updater does not start and a check answers
// that the service is unavailable.
#pragma once

#include <memory>

namespace platform::updates {

class UpdaterDelegate {
  public:
    virtual ~UpdaterDelegate() = default;
};

class UserDriverDelegate {
  public:
    virtual ~UserDriverDelegate() = default;
};

// What a check found.
enum class UpdateCheckResult { upToDate, updateAvailable, unavailable };

class UpdateBackend {
  public:
    virtual ~UpdateBackend() = default;
    // A controller was made; answers whether its updater started.
    virtual bool controllerCreated(bool startingUpdater, bool hasUpdaterDelegate,
                                   bool hasUserDriverDelegate) = 0;
    // The user asked for a check.
    virtual UpdateCheckResult checkForUpdates() = 0;
};

void installUpdateBackend(std::shared_ptr<UpdateBackend> backend);
std::shared_ptr<UpdateBackend> installedUpdateBackend();

class StandardUpdaterController {
  public:
    StandardUpdaterController(bool startingUpdater,
                              std::shared_ptr<UpdaterDelegate> updaterDelegate,
                              std::shared_ptr<UserDriverDelegate> userDriverDelegate);
    StandardUpdaterController(const StandardUpdaterController&) = delete;
    StandardUpdaterController& operator=(const StandardUpdaterController&) = delete;

    bool isUpdaterStarted() const { return started_; }
    // The check-for-updates action, with no sender; the framework's answer.
    UpdateCheckResult checkForUpdates();

  private:
    std::shared_ptr<UpdaterDelegate> updaterDelegate_;
    std::shared_ptr<UserDriverDelegate> userDriverDelegate_;
    bool started_ = false;
};

}  // namespace platform::updates
