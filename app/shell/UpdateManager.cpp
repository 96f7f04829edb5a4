#include "app/shell/UpdateManager.h"

namespace vistrel {

UpdateManager::UpdateManager()
    : updaterController_(/*startingUpdater=*/true, /*updaterDelegate=*/nullptr,
                         /*userDriverDelegate=*/nullptr) {}

UpdateManager& UpdateManager::shared() {
    static UpdateManager* manager = new UpdateManager();  // kept until the process ends
    return *manager;
}

}  // namespace vistrel
