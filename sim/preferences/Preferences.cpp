/*
 * Holds other applications' preferences as a map from domain to key to value, and serves them to
 * the CF preferences layer through a Backend installed into the Installation. The Backend and the
 * public accessors share the values and both counters under the kernel's lock. Each backend call
 * counts itself and records a journal entry before it answers.
 */
#include "sim/preferences/Preferences.h"

#include <memory>
#include <utility>

#include "platform/cf/CFPreferences.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace cf = platform::cf;

// Holds a reference to the Preferences that made it, so that Preferences must outlive the
// installed backend.
class Preferences::Backend final : public cf::PreferencesBackend {
  public:
    Backend(Kernel& kernel, Preferences& preferences)
        : kernel_(kernel), preferences_(preferences) {}

    // Only counts and journals; it answers true on every call.
    bool synchronize(std::string_view applicationID) override {
        auto lock = kernel_.lock();
        ++preferences_.synchronizations_;
        kernel_.record({"cf", "CFPreferencesAppSynchronize", 0, "", std::nullopt,
                        std::string(applicationID), 0});
        return true;
    }

    cf::TypeRef copyValue(std::string_view key, std::string_view applicationID) override {
        auto lock = kernel_.lock();
        ++preferences_.reads_;
        kernel_.record({"cf", "CFPreferencesCopyAppValue", 0, std::string(applicationID),
                        std::nullopt, std::string(key), 0});
        // A missing domain or key answers null without creating an entry, because find is used
        // rather than operator[].
        auto domain = preferences_.values_.find(applicationID);
        if (domain == preferences_.values_.end()) return nullptr;
        auto value = domain->second.find(key);
        return value == domain->second.end() ? nullptr : value->second;
    }

  private:
    Kernel& kernel_;
    Preferences& preferences_;
};

Preferences::Preferences(Kernel& kernel) : kernel_(kernel) {}

Preferences::~Preferences() = default;

void Preferences::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this), cf::installPreferencesBackend,
                     cf::installedPreferencesBackend);
}

void Preferences::set(std::string_view domain, std::string_view key, cf::TypeRef value) {
    auto lock = kernel_.lock();
    setLocked(domain, key, std::move(value));
}

void Preferences::setLocked(std::string_view domain, std::string_view key, cf::TypeRef value) {
    // operator[] creates the domain's map even when a null value finds nothing to remove, leaving
    // an empty domain behind.
    auto& values = values_[std::string(domain)];
    if (value) {
        values[std::string(key)] = std::move(value);
    } else if (auto it = values.find(key); it != values.end()) {
        values.erase(it);
    }
}

int Preferences::reads() const {
    auto lock = kernel_.lock();
    return reads_;
}

int Preferences::synchronizations() const {
    auto lock = kernel_.lock();
    return synchronizations_;
}

}  // namespace sim
