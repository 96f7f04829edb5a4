// The accessibility interface's undocumented element-from-token call: an element of another
// process made from a 20-byte remote token that names the process and one of its objects, so
// that windows the application does not list (on another Space, for instance) can be reached.
// The call forwards to the installed remote-token backend; with none installed, or for a token
// it cannot read, it makes no element.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "platform/ax/AXUIElement.h"
#include "platform/cf/Data.h"

namespace platform::ax {

// Layout of a token, integers little-endian: bytes 0-3 the process id, 4-7 zero, 8-11 the magic
// bytes 6F 63 6F 63, 12-19 the object id inside the process.
inline constexpr std::size_t kAXRemoteTokenLength = 20;

// The element the token names, or null when the token is not 20 bytes long, does not carry
// the magic bytes, or names nothing the service will make an element for.
AXUIElementRef _AXUIElementCreateWithRemoteToken(const cf::DataRef& token);

class RemoteTokenBackend {
  public:
    virtual ~RemoteTokenBackend() = default;
    // The element for object `objectID` of process `pid`, or null.
    virtual AXUIElementRef elementForRemoteToken(pid_t pid, std::uint64_t objectID) = 0;
};

// Installs the process's remote-token backend; nullptr uninstalls it.
void installRemoteTokenBackend(std::shared_ptr<RemoteTokenBackend> backend);
std::shared_ptr<RemoteTokenBackend> installedRemoteTokenBackend();

}  // namespace platform::ax
