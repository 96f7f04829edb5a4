/*
 * Turns a process id and an object id into an accessibility element and journals each request. An
 * unknown pid is journalled with detail "gone" and yields null. A known pid yields an element even
 * when the object id is missing from its table, and the journal entry then carries no window.
 */
#include "sim/SimRemoteTokens.h"

#include <string>

#include "sim/World.h"

namespace sim {

platform::ax::AXUIElementRef SimRemoteTokens::elementForRemoteToken(pid_t pid,
                                                                    std::uint64_t objectID) {
    auto lock = world_.lock();
    const World::Process* process = world_.findProcess(pid);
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
    world_.record(std::move(e));
    if (!process) return nullptr;
    return platform::ax::AXUIElement::make(pid, objectID);
}

}  // namespace sim
