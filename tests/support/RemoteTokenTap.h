// A tap on the remote-token call: while it lives it stands in front of the remote-token backend
// it found installed, runs `onCall(objectID)` on the calling thread before each call is
// forwarded, and then answers as that backend does. A test uses it to act at a chosen id of a
// probe: request a stop, or tell a waiting thread that the probe has come that far. Make it after
// the World is installed and drop it before the World is uninstalled.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ax/AXRemoteToken.h"

namespace testsupport {

class RemoteTokenTap {
  public:
    using OnCall = std::function<void(std::uint64_t objectID)>;

    explicit RemoteTokenTap(OnCall onCall)
        : tap_(std::make_shared<Backend>(platform::ax::installedRemoteTokenBackend(),
                                         std::move(onCall))) {
        platform::ax::installRemoteTokenBackend(tap_);
    }
    ~RemoteTokenTap() { platform::ax::installRemoteTokenBackend(tap_->inner); }
    RemoteTokenTap(const RemoteTokenTap&) = delete;
    RemoteTokenTap& operator=(const RemoteTokenTap&) = delete;

  private:
    struct Backend final : platform::ax::RemoteTokenBackend {
        Backend(std::shared_ptr<platform::ax::RemoteTokenBackend> inner, OnCall onCall)
            : inner(std::move(inner)), onCall(std::move(onCall)) {}
        platform::ax::AXUIElementRef elementForRemoteToken(pid_t pid,
                                                           std::uint64_t objectID) override {
            onCall(objectID);
            return inner ? inner->elementForRemoteToken(pid, objectID) : nullptr;
        }
        std::shared_ptr<platform::ax::RemoteTokenBackend> inner;
        OnCall onCall;
    };

    std::shared_ptr<Backend> tap_;
};

}  // namespace testsupport
