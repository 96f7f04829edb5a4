#include "sim/accessibility/RemoteTokens.h"

#include <string>

#include "sim/Kernel.h"

namespace sim {

platform::ax::AXUIElementRef RemoteTokens::elementForRemoteToken(pid_t pid,
                                                                    std::uint64_t objectID) {
    auto lock = kernel_.lock();
    const Kernel::Process* process = kernel_.findProcess(pid);
    JournalEntry e{"ax",
                   "_AXUIElementCreateWithRemoteToken",
                   pid,
                   process ? "" : "gone",
                   std::nullopt,
                   std::to_string(objectID),
                   0};
    if (process) {
        if (auto it = process->objects.find(objectID); it != process->objects.end()) {
            e.window = it->second.window;
        }
    }
    kernel_.record(std::move(e));
    if (!process) return nullptr;
    return platform::ax::AXUIElement::make(pid, objectID);
}

}  // namespace sim
