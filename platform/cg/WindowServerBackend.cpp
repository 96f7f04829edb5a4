/*
 * Holds the process's window-server backend and turns each public window-list and CGS entry point
 * into a call on it, after checking the arguments. Each entry point copies the backend reference
 * first; with none installed the calls return null, connection 0 or kCGErrorInvalidConnection.
 * Out-parameters are written only when the backend reports success, and the Space queries fall
 * back to base-class defaults that answer null.
 */
#include "platform/cg/WindowServerBackend.h"

#include <utility>

#include "platform/cf/BackendSlot.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindowList.h"

namespace platform::cg {

namespace {

constinit cf::BackendSlot<WindowServerBackend> windowServerSlot;

}  // namespace

void installWindowServerBackend(std::shared_ptr<WindowServerBackend> backend) {
    windowServerSlot.install(std::move(backend));
}

std::shared_ptr<WindowServerBackend> installedWindowServerBackend() { return windowServerSlot.installed(); }

// Default for backends that do not model Spaces: no answer, so callers see what a missing backend
// would give them.
cf::TypeRef WindowServerBackend::copyManagedDisplaySpaces(CGSConnectionID) { return nullptr; }

cf::TypeRef WindowServerBackend::copyWindowsWithOptionsAndTags(CGSConnectionID, std::uint32_t,
                                                               const cf::ArrayRef&, std::uint32_t,
                                                               std::uint64_t&, std::uint64_t&) {
    return nullptr;
}

cf::ArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
    auto backend = installedWindowServerBackend();
    if (!backend) return nullptr;
    return backend->copyWindowInfo(option, relativeToWindow);
}

CGSConnectionID CGSMainConnectionID() {
    auto backend = installedWindowServerBackend();
    return backend ? backend->mainConnectionID() : 0;
}

cf::ArrayRef CGSCopySpacesForWindows(CGSConnectionID connection, CGSSpaceMask mask,
                                     const cf::ArrayRef& windows) {
    auto backend = installedWindowServerBackend();
    if (!backend || !windows) return nullptr;
    return backend->copySpacesForWindows(connection, mask, windows);
}

cf::TypeRef CGSCopyManagedDisplaySpaces(CGSConnectionID connection) {
    auto backend = installedWindowServerBackend();
    return backend ? backend->copyManagedDisplaySpaces(connection) : nullptr;
}

cf::TypeRef CGSCopyWindowsWithOptionsAndTags(CGSConnectionID connection, std::uint32_t owner,
                                             const cf::ArrayRef& spaces, std::uint32_t options,
                                             std::uint64_t* setTags, std::uint64_t* clearTags) {
    auto backend = installedWindowServerBackend();
    // The tag pointers are dereferenced for the backend, so null ones end the call here; the
    // backend gets references and can write through them to the caller's tags.
    if (!backend || !spaces || !setTags || !clearTags) return nullptr;
    return backend->copyWindowsWithOptionsAndTags(connection, owner, spaces, options, *setTags,
                                                  *clearTags);
}

// The argument check comes before the backend check, so a null level reports
// kCGErrorIllegalArgument even with no backend installed.
CGError CGSGetWindowLevel(CGSConnectionID connection, CGWindowID window, CGWindowLevel* level) {
    if (!level) return kCGErrorIllegalArgument;
    auto backend = installedWindowServerBackend();
    if (!backend) return kCGErrorInvalidConnection;
    CGWindowLevel result = 0;
    const CGError error = backend->getWindowLevel(connection, window, result);
    // The backend writes into a local, so *level is left untouched on any error.
    if (error == kCGErrorSuccess) *level = result;
    return error;
}

CGError CGSCopyWindowProperty(CGSConnectionID connection, CGWindowID window, std::string_view key,
                              cf::TypeRef* value) {
    // Cleared first so that *value is null on every failure, including an empty key.
    if (value) *value = nullptr;
    if (!value || key.empty()) return kCGErrorIllegalArgument;
    auto backend = installedWindowServerBackend();
    if (!backend) return kCGErrorInvalidConnection;
    cf::TypeRef result;
    const CGError error = backend->copyWindowProperty(connection, window, key, result);
    if (error == kCGErrorSuccess) *value = std::move(result);
    return error;
}

cf::ArrayRef CGSHWCaptureWindowList(CGSConnectionID connection, const CGWindowID* windows,
                                    std::uint32_t count, std::uint32_t options) {
    // The span covers exactly count IDs starting at windows, so count must not exceed what windows
    // holds; an empty list never reaches the backend.
    if (!windows || count == 0) return nullptr;
    auto backend = installedWindowServerBackend();
    if (!backend) return nullptr;
    return backend->hwCaptureWindowList(connection, std::span(windows, count), options);
}

}  // namespace platform::cg
