/*
 * Turns a remote token's process and object id into an element of the machine, journalling every
 * call, even for a process that has gone, and giving null when it does not run.
 */
#include "sim/accessibility/RemoteTokens.h"

#include <string>

#include "sim/Kernel.h"

namespace sim {

platform::ax::AXUIElementRef RemoteTokens::elementForRemoteToken(pid_t pid,
                                                                 std::uint64_t objectID) {
    auto lock = kernel_.lock();
    const bool running = kernel_.processLocked(pid) != nullptr;
    JournalEntry e{"ax",
                   "_AXUIElementCreateWithRemoteToken",
                   pid,
                   running ? "" : "gone",
                   std::nullopt,
                   std::to_string(objectID),
                   0};
    // An unknown object id still gives an element; only the window field stays empty.
    if (const auto object = kernel_.objectLocked(pid, objectID)) e.window = object->window;
    kernel_.record(std::move(e));
    if (!running) return nullptr;
    return platform::ax::AXUIElement::make(pid, objectID);
}

}  // namespace sim
