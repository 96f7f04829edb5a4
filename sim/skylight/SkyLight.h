// The private framework's knobs in the simulated machine: whether it opens, which of its
// functions it has (all by default), and the scripted answers of SLSSpaceCreate. The backend that
// answers the framework's calls (SkyLightBackend.h) reads them under the kernel's lock and
// changes Spaces through the window server's verbs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Installation;
class Kernel;
class WindowServer;

class SkyLight {
  public:
    SkyLight(Kernel& kernel, WindowServer& windowServer);
    SkyLight(const SkyLight&) = delete;
    SkyLight& operator=(const SkyLight&) = delete;

    // Whether the framework opens, and whether it has the function `name`.
    void setAvailable(bool available);
    void setFunctionAvailable(std::string_view name, bool available);
    // The next SLSSpaceCreate calls answer these, in order: 0 fails and makes no Space, another
    // id makes that Space (0 when it is taken).
    void scriptSpaceCreate(std::vector<std::uint64_t> answers);

    // Puts the framework's backend in.
    void installInto(Installation& installation);

    // For the backend, with the kernel's lock held.
    bool availableLocked() const { return available_; }
    bool hasFunctionLocked(std::string_view name) const;
    // The next scripted answer, taken; nothing when none is left.
    std::optional<std::uint64_t> takeScriptedSpaceCreateLocked();

  private:
    Kernel& kernel_;
    WindowServer& windowServer_;
    // Guarded by the kernel's lock.
    bool available_ = true;
    std::set<std::string, std::less<>> missingFunctions_;
    std::deque<std::uint64_t> spaceCreateAnswers_;
};

}  // namespace sim
