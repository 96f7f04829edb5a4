/*
 * Carries out each framework function by handing it to the backend held in a process-wide slot,
 * after checking that one is installed and that its pointer or array arguments are present.
 * Without a backend a call answers a generic failure status, or Space 0 from SLSSpaceCreate.
 * Missing arguments answer an illegal-argument status.
 */
#include "platform/skylight/SkyLight.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::skylight {

namespace {

// constinit makes the slot constant-initialized, so calls made while other statics are still
// starting find it ready.
constinit cf::BackendSlot<Backend> slot;

// The status of a call that reached no framework.
constexpr std::int32_t kNoFramework = cg::kCGErrorFailure;

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { slot.install(std::move(backend)); }

std::shared_ptr<Backend> installedBackend() { return slot.installed(); }

std::int32_t _SLPSSetFrontProcessWithOptions(const ProcessSerialNumber* psn, CGWindowID window,
                                             std::uint32_t mode) {
    auto backend = installedBackend();
    // The backend is checked before the arguments, so with none installed even a null psn answers
    // the failure status, not illegal argument.
    if (!backend) return kNoFramework;
    if (!psn) return cg::kCGErrorIllegalArgument;
    return backend->setFrontProcessWithOptions(*psn, window, mode);
}

std::int32_t SLPSPostEventRecordTo(const ProcessSerialNumber* psn, const std::uint8_t* record) {
    auto backend = installedBackend();
    if (!backend) return kNoFramework;
    if (!psn || !record) return cg::kCGErrorIllegalArgument;
    // The record is read as exactly kEventRecordLength (248) bytes, so the caller's buffer must
    // hold at least that many.
    return backend->postEventRecordTo(*psn, std::span(record, kEventRecordLength));
}

CGSSpaceID SLSSpaceCreate(CGSConnectionID connection, std::int32_t flag,
                          const cf::TypeRef& options) {
    auto backend = installedBackend();
    return backend ? backend->spaceCreate(connection, flag, options) : 0;
}

std::int32_t SLSSpaceSetAbsoluteLevel(CGSConnectionID connection, CGSSpaceID space,
                                      std::int32_t level) {
    auto backend = installedBackend();
    return backend ? backend->spaceSetAbsoluteLevel(connection, space, level) : kNoFramework;
}

std::int32_t SLSShowSpaces(CGSConnectionID connection, const cf::ArrayRef& spaces) {
    auto backend = installedBackend();
    if (!backend) return kNoFramework;
    if (!spaces) return cg::kCGErrorIllegalArgument;
    return backend->showSpaces(connection, spaces);
}

std::int32_t SLSSpaceAddWindowsAndRemoveFromSpaces(CGSConnectionID connection, CGSSpaceID space,
                                                   const cf::ArrayRef& windows, std::int32_t mask) {
    auto backend = installedBackend();
    if (!backend) return kNoFramework;
    if (!windows) return cg::kCGErrorIllegalArgument;
    return backend->spaceAddWindowsAndRemoveFromSpaces(connection, space, windows, mask);
}

}  // namespace platform::skylight
