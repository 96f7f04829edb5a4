// The process's thumbnail generator over the library's facade.
#include "app/stage/StageManagerState.h"
#include "app/stage/ThumbnailGenerator.h"
#include "app/stage/VexiloWindowLibrary.h"
#include "platform/runtime/ProcessContext.h"
#include "vexilo/tracking/Vexilo.h"

namespace vistrel {

// The factory assembles the generator's services; the same factory shape is used by
// vexiloWindowLibrary(), whose adapter is passed in here as the window library.
const std::shared_ptr<ThumbnailGenerator>& ThumbnailGenerator::shared() {
    // constinit gives the slot constant initialisation, so no dynamic static initialiser runs for
    // it; the lambda builds the value that slot.get() returns by reference.
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<ThumbnailGenerator>> slot{
        [] {
            const auto& library = vexilo::Vexilo::shared();
            return std::make_shared<std::shared_ptr<ThumbnailGenerator>>(create(Services{
                .stageManagerEnabled = isStageManagerEnabled,
                .library = vexiloWindowLibrary(),
                .events = library->events(),
                .setPreviewCacheDuration =
                    [](double seconds) {
                        // The facade is looked up on each call instead of capturing `library`, so
                        // the lambda stays captureless and holds no pointer to the facade.
                        vexilo::Vexilo::shared()->setPreviewCacheDuration(seconds);
                    },
            }));
        }};
    return slot.get();
}

}  // namespace vistrel
