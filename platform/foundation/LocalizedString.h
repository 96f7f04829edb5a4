// The application's translations: a localizable text is the key of its translation, and shows
// as written when no translation of it exists in the table the host installed (which is the
// case with none installed). Safe from any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::foundation {

// The translation of `key`, or `key` itself.
std::string NSLocalizedString(std::string_view key);

// Replaces the process's translation table (key to text); an empty table removes them all.
void installLocalizationTable(std::map<std::string, std::string, std::less<>> table);

}  // namespace platform::foundation
