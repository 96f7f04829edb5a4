/*
 * Looks translations up in a per-context table guarded by its own mutex; a miss returns the key,
 * and installing swaps in a whole new table.
 */
#include "platform/foundation/LocalizedString.h"

#include <mutex>

#include "platform/runtime/ProcessContext.h"

namespace platform::foundation {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> entries;  // guarded by mutex
};

constinit const runtime::ContextSlot<Table> tableSlot{[] { return std::make_shared<Table>(); }};

}  // namespace

std::string NSLocalizedString(std::string_view key) {
    Table& table = tableSlot.get();
    std::lock_guard lock(table.mutex);
    if (auto it = table.entries.find(key); it != table.entries.end()) return it->second;
    return std::string(key);
}

void installLocalizationTable(std::map<std::string, std::string, std::less<>> replacement) {
    Table& table = tableSlot.get();
    // Declared before the lock, so the old entries are destroyed after the mutex is released.
    std::map<std::string, std::string, std::less<>> previous;
    std::lock_guard lock(table.mutex);
    previous.swap(table.entries);
    table.entries = std::move(replacement);
}

}  // namespace platform::foundation
