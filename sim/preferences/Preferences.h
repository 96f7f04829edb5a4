// Other applications' preferences in the simulated machine (CFPreferences): values by domain and
// key. CFPreferencesAppSynchronize always succeeds; reads and synchronisations are counted and
// journalled (area "cf", calls "CFPreferencesAppSynchronize" with the domain as the name and
// "CFPreferencesCopyAppValue" with the domain as the element and the key as the name). The
// Stage Manager (stagemanager/StageManager.h) writes its "GloballyEnabled" here.
//
// Not simulated: preferences cached between synchronisations, and writes by the system.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/cf/Object.h"

namespace sim {

class Kernel;
class Installation;

class Preferences {
  public:
    explicit Preferences(Kernel& kernel);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Sets `key` of `domain` to `value` (of any type); null removes it.
    void set(std::string_view domain, std::string_view key, platform::cf::TypeRef value);
    int reads() const;
    int synchronizations() const;

    // set, with the kernel's lock held.
    void setLocked(std::string_view domain, std::string_view key, platform::cf::TypeRef value);

    // Puts the preferences backend in.
    void installInto(Installation& installation);

  private:
    class Backend;

    Kernel& kernel_;
    // Guarded by the kernel's lock.
    std::map<std::string, std::map<std::string, platform::cf::TypeRef, std::less<>>, std::less<>>
        values_;
    int reads_ = 0;
    int synchronizations_ = 0;
};

}  // namespace sim
