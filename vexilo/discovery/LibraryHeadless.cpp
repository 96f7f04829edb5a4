#include "vexilo/discovery/LibraryHeadless.h"

#include <atomic>

namespace vexilo {

namespace {
std::atomic<bool> headlessFlag{false};
}

bool isLibraryHeadless() { return headlessFlag.load(std::memory_order_acquire); }
void setLibraryHeadless(bool headless) { headlessFlag.store(headless, std::memory_order_release); }

}  // namespace vexilo
