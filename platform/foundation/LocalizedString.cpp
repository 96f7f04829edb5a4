#include "platform/foundation/LocalizedString.h"

#include <mutex>

namespace platform::foundation {

namespace {
std::mutex tableMutex;
std::map<std::string, std::string, std::less<>> table;  // guarded by tableMutex
}  // namespace

std::string NSLocalizedString(std::string_view key) {
    std::lock_guard lock(tableMutex);
    if (auto it = table.find(key); it != table.end()) return it->second;
    return std::string(key);
}

void installLocalizationTable(std::map<std::string, std::string, std::less<>> replacement) {
    std::map<std::string, std::string, std::less<>> previous;
    std::lock_guard lock(tableMutex);
    previous.swap(table);
    table = std::move(replacement);
}

}  // namespace platform::foundation
