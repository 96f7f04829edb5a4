/*
 * Parses a remote token and hands its process id and object id to the installed remote-token
 * backend, which alone makes the element. The length and the magic bytes are checked before the
 * backend is looked up, so a malformed token yields null whether or not a backend exists.
 */
#include "platform/ax/AXRemoteToken.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::ax {

namespace {

constinit cf::BackendSlot<RemoteTokenBackend> remoteTokenSlot;

constexpr std::array<std::uint8_t, 4> kMagic = {0x6F, 0x63, 0x6F, 0x63};

template <class T>
T littleEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    // Reads sizeof(T) bytes from the last one to the first: bytes 01 02 00 00 read as a uint32
    // give 0x0201, which is 513.
    for (std::size_t i = sizeof(T); i-- > 0;) value = (value << 8) | bytes[i];
    return static_cast<T>(value);
}

}  // namespace

void installRemoteTokenBackend(std::shared_ptr<RemoteTokenBackend> backend) {
    remoteTokenSlot.install(std::move(backend));
}

std::shared_ptr<RemoteTokenBackend> installedRemoteTokenBackend() { return remoteTokenSlot.installed(); }

AXUIElementRef _AXUIElementCreateWithRemoteToken(const cf::DataRef& token) {
    if (!token || token->bytes().size() != kAXRemoteTokenLength) return nullptr;
    const auto bytes = token->bytes();
    // Indexes 8 through 11 are in range because the length test above has fixed the size at 20.
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin() + 8)) return nullptr;
    auto backend = installedRemoteTokenBackend();
    if (!backend) return nullptr;
    const auto pid = static_cast<pid_t>(littleEndian<std::uint32_t>(bytes.subspan(0, 4)));
    // The object id fills bytes 12 to 19, the last eight of the token.
    const auto objectID = littleEndian<std::uint64_t>(bytes.subspan(12, 8));
    return backend->elementForRemoteToken(pid, objectID);
}

}  // namespace platform::ax
