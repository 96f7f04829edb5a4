/*
 * Adapts the window-library facade to the WindowLibrary interface. A private final class forwards
 * both calls to Vexilo::shared(), and vexiloWindowLibrary() hands out the adapter held in a
 * context slot. Callers see only WindowLibrary, so tests can answer the same calls from a
 * simulated store.
 */
#include "app/stage/VexiloWindowLibrary.h"

#include <utility>

#include "platform/runtime/ProcessContext.h"
#include "vexilo/tracking/Vexilo.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace rt = platform::runtime;

namespace {

class VexiloWindowLibrary final : public WindowLibrary {
  public:
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef application) override {
        // The facade is fetched per call, not stored in the adapter, so the adapter keeps no
        // state; the records are returned as the facade gives them.
        auto records = co_await vexilo::Vexilo::shared()->windowsFor(std::move(application));
        co_return records;
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef application) override {
        co_await vexilo::Vexilo::shared()->refreshPreviewsFor(std::move(application));
    }
};

}  // namespace

const std::shared_ptr<WindowLibrary>& vexiloWindowLibrary() {
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<WindowLibrary>> slot{[] {
        // The slot stores a shared_ptr to the adapter pointer, so get() can return a reference to
        // a std::shared_ptr<WindowLibrary> that stays in the slot.
        return std::make_shared<std::shared_ptr<WindowLibrary>>(
            std::make_shared<VexiloWindowLibrary>());
    }};
    return slot.get();
}

}  // namespace vistrel
