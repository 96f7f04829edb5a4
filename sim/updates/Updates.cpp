/*
 * Records the application's update activity through a backend that is installed into the
 * Installation. Under the kernel's lock, each controller the application makes and each check it
 * asks for is both journalled and kept in this area's fields. controllers and checks read the same
 * fields back under that lock.
 */
#include "sim/updates/Updates.h"

#include <memory>

#include "platform/updates/UpdaterController.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace updates = platform::updates;

// Holds the area by reference, so the Updates object has to outlive every backend it installed.
class Updates::Backend final : public updates::UpdateBackend {
  public:
    Backend(Kernel& kernel, Updates& area) : kernel_(kernel), area_(area) {}

    bool controllerCreated(bool startingUpdater, bool hasUpdaterDelegate,
                           bool hasUserDriverDelegate) override {
        auto lock = kernel_.lock();
        area_.controllers_.push_back({startingUpdater, hasUpdaterDelegate, hasUserDriverDelegate});
        // The journal's name says whether the updater was to start, and the result is always 1.
        kernel_.record({"updates", "controllerCreated", 0, "", std::nullopt,
                        startingUpdater ? "started" : "stopped", 1});
        // Answers the controller's own startingUpdater flag back, so the updater starts exactly
        // when the application asked it to.
        return startingUpdater;
    }

    updates::UpdateCheckResult checkForUpdates() override {
        auto lock = kernel_.lock();
        ++area_.checks_;
        kernel_.record({"updates", "checkForUpdates", 0, "", std::nullopt, "upToDate", 1});
        // Each check only counts and journals; nothing else in the area changes.
        return updates::UpdateCheckResult::upToDate;
    }

  private:
    Kernel& kernel_;
    Updates& area_;
};

Updates::Updates(Kernel& kernel) : kernel_(kernel) {}

Updates::~Updates() = default;

std::vector<UpdaterRecord> Updates::controllers() const {
    auto lock = kernel_.lock();
    return controllers_;
}

int Updates::checks() const {
    auto lock = kernel_.lock();
    return checks_;
}

void Updates::installInto(Installation& installation) {
    // Each call makes a fresh backend, and every backend it makes writes into this same area.
    installation.put(std::make_shared<Backend>(kernel_, *this), updates::installUpdateBackend,
                     updates::installedUpdateBackend);
}

}  // namespace sim
