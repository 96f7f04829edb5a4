// The process's thumbnail generator over the library's facade.
#include "app/stage/StageManagerState.h"
#include "app/stage/ThumbnailGenerator.h"
#include "app/stage/VexiloWindowLibrary.h"
#include "vexilo/tracking/Vexilo.h"

namespace vistrel {

const std::shared_ptr<ThumbnailGenerator>& ThumbnailGenerator::shared() {
    static const std::shared_ptr<ThumbnailGenerator> instance = [] {
        const auto& library = vexilo::Vexilo::shared();
        return create(Services{
            .stageManagerEnabled = isStageManagerEnabled,
            .library = vexiloWindowLibrary(),
            .events = library->events(),
            .setPreviewCacheDuration =
                [](double seconds) { vexilo::Vexilo::shared()->setPreviewCacheDuration(seconds); },
        });
    }();
    return instance;
}

}  // namespace vistrel
