// The preferences of other applications' domains, as the platform's preferences service keeps
// them: synchronise a domain, then copy one value of it. The calls forward to the preferences
// backend installed for the process (the simulated machine's); with none installed there are no
// preferences: synchronising fails and every value is absent.
#pragma once

#include <memory>
#include <string_view>

#include "platform/cf/BackendSlot.h"
#include "platform/cf/Object.h"

namespace platform::cf {

// Re-reads the domain `applicationID` from its store; false when it cannot be read.
bool CFPreferencesAppSynchronize(std::string_view applicationID);
// The value of `key` in the domain `applicationID`, of whatever type it was stored with; null
// when absent.
TypeRef CFPreferencesCopyAppValue(std::string_view key, std::string_view applicationID);

class PreferencesBackend {
  public:
    virtual ~PreferencesBackend() = default;
    virtual bool synchronize(std::string_view applicationID) = 0;
    virtual TypeRef copyValue(std::string_view key, std::string_view applicationID) = 0;
};

// Installs the process's preferences backend; nullptr uninstalls it.
void installPreferencesBackend(std::shared_ptr<PreferencesBackend> backend);
std::shared_ptr<PreferencesBackend> installedPreferencesBackend();

}  // namespace platform::cf
