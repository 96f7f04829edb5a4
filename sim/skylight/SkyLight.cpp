/*
 * Holds the knobs the SkyLight backend reads: whether the framework opens, a set of function names
 * marked missing, and a queue of scripted SLSSpaceCreate answers. The World's setters take the
 * kernel's lock themselves, while the Locked readers expect the backend to hold it already.
 */
#include "sim/skylight/SkyLight.h"

#include <memory>

#include "platform/skylight/SkyLight.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/skylight/SkyLightBackend.h"

namespace sim {

SkyLight::SkyLight(Kernel& kernel, WindowServer& windowServer)
    : kernel_(kernel), windowServer_(windowServer) {}

void SkyLight::installInto(Installation& installation) {
    // The backend keeps a reference to this area, so knob changes made later reach the calls it
    // answers.
    installation.put(std::make_shared<SkyLightBackend>(kernel_, *this, windowServer_),
                     platform::skylight::installBackend, platform::skylight::installedBackend);
}

void SkyLight::setAvailable(bool available) {
    auto lock = kernel_.lock();
    available_ = available;
}

void SkyLight::setFunctionAvailable(std::string_view name, bool available) {
    auto lock = kernel_.lock();
    if (available) {
        if (auto it = missingFunctions_.find(name); it != missingFunctions_.end()) {
            missingFunctions_.erase(it);
        }
    } else {
        missingFunctions_.emplace(name);
    }
}

void SkyLight::scriptSpaceCreate(std::vector<std::uint64_t> answers) {
    auto lock = kernel_.lock();
    // Replaces any answers still queued rather than appending; an empty vector clears the script.
    spaceCreateAnswers_.assign(answers.begin(), answers.end());
}

bool SkyLight::hasFunctionLocked(std::string_view name) const {
    return !missingFunctions_.contains(name);
}

std::optional<std::uint64_t> SkyLight::takeScriptedSpaceCreateLocked() {
    if (spaceCreateAnswers_.empty()) return std::nullopt;
    const std::uint64_t answer = spaceCreateAnswers_.front();
    spaceCreateAnswers_.pop_front();
    return answer;
}

}  // namespace sim
