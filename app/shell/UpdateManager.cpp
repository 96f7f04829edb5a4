/*
 * Defines the private constructor, which starts the updater with no delegates, and shared(), which
 * returns the one instance held by a slot.
 */
#include "app/shell/UpdateManager.h"

#include "platform/runtime/ProcessContext.h"

namespace vistrel {

UpdateManager::UpdateManager()
    : updaterController_(/*startingUpdater=*/true, /*updaterDelegate=*/nullptr,
                         /*userDriverDelegate=*/nullptr) {}

UpdateManager& UpdateManager::shared() {
    // constinit keeps the slot out of dynamic initialisation, and the factory uses new because
    // make_shared cannot reach the private constructor.
    static constinit const platform::runtime::ContextSlot<UpdateManager> slot{
        [] { return std::shared_ptr<UpdateManager>(new UpdateManager); }};
    return slot.get();
}

}  // namespace vistrel
