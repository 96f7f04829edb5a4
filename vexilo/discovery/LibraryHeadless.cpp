#include "vexilo/discovery/LibraryHeadless.h"

#include <atomic>

#include "platform/runtime/ProcessContext.h"

namespace vexilo {

namespace {
// Once per process context: a machine installed after a headless one starts with a screen.
constinit const platform::runtime::ContextSlot<std::atomic<bool>> headlessSlot{
    [] { return std::make_shared<std::atomic<bool>>(false); }};
}  // namespace

bool isLibraryHeadless() { return headlessSlot.get().load(std::memory_order_acquire); }
void setLibraryHeadless(bool headless) {
    headlessSlot.get().store(headless, std::memory_order_release);
}

}  // namespace vexilo
