// The private framework SkyLight's functions that the system reaches by name at run time:
// bringing a process to the front, posting event records to it, and creating, levelling,
// showing and filling Spaces. Callers never link them; they look each one up with dlsym on the
// framework's handle (DynamicLoader.h) and call it through a pointer of the type below. Every
// function forwards to the installed SkyLight backend; with none installed it fails (a non-zero
// status, or Space 0).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ax/AXRemoteToken.h"
#include "platform/cf/Array.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindow.h"
#include "platform/processmanager/ProcessManager.h"

namespace platform::skylight {

using cg::CGSConnectionID;
using cg::CGWindowID;
using CGSSpaceID = std::uint64_t;

// The Process Manager's name for a process (ProcessManager.h).
using processmanager::ProcessSerialNumber;

// The framework's path, as callers open it.
inline constexpr std::string_view kSkyLightPath =
    "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";

// The names of the functions below, as dlsym finds them.
inline constexpr std::array<std::string_view, 6> kSkyLightFunctionNames = {
    "_SLPSSetFrontProcessWithOptions",
    "SLPSPostEventRecordTo",
    "SLSSpaceCreate",
    "SLSSpaceSetAbsoluteLevel",
    "SLSShowSpaces",
    "SLSSpaceAddWindowsAndRemoveFromSpaces",
};

// The framework also exports the accessibility call that makes an element from a remote token
// (AXRemoteToken.h); a caller that reaches it by name looks it up under this one.
inline constexpr std::string_view kAXCreateWithRemoteTokenName =
    "_AXUIElementCreateWithRemoteToken";
using AXUIElementCreateWithRemoteTokenFn = decltype(&ax::_AXUIElementCreateWithRemoteToken);

// The length of the event records that SLPSPostEventRecordTo posts.
inline constexpr std::size_t kEventRecordLength = 248;

std::int32_t _SLPSSetFrontProcessWithOptions(const ProcessSerialNumber* psn, CGWindowID window,
                                             std::uint32_t mode);
std::int32_t SLPSPostEventRecordTo(const ProcessSerialNumber* psn, const std::uint8_t* record);
// A new Space; 0 when none was made.
CGSSpaceID SLSSpaceCreate(CGSConnectionID connection, std::int32_t flag,
                          const cf::TypeRef& options);
std::int32_t SLSSpaceSetAbsoluteLevel(CGSConnectionID connection, CGSSpaceID space,
                                      std::int32_t level);
// Shows the Spaces of `spaces` (a list of Space ids).
std::int32_t SLSShowSpaces(CGSConnectionID connection, const cf::ArrayRef& spaces);
// Moves the windows of `windows` (a list of window numbers) into `space`, out of the Spaces
// that `mask` selects.
std::int32_t SLSSpaceAddWindowsAndRemoveFromSpaces(CGSConnectionID connection, CGSSpaceID space,
                                                   const cf::ArrayRef& windows, std::int32_t mask);

using SLPSSetFrontProcessWithOptionsFn = decltype(&_SLPSSetFrontProcessWithOptions);
using SLPSPostEventRecordToFn = decltype(&SLPSPostEventRecordTo);
using SLSSpaceCreateFn = decltype(&SLSSpaceCreate);
using SLSSpaceSetAbsoluteLevelFn = decltype(&SLSSpaceSetAbsoluteLevel);
using SLSShowSpacesFn = decltype(&SLSShowSpaces);
using SLSSpaceAddWindowsAndRemoveFromSpacesFn = decltype(&SLSSpaceAddWindowsAndRemoveFromSpaces);

// The framework behind the loader and the functions. `isLoadable` and `hasSymbol` decide what
// dlopen and dlsym find; the rest carry out the calls.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool isLoadable(std::string_view path) = 0;
    virtual bool hasSymbol(std::string_view path, std::string_view symbol) = 0;

    virtual std::int32_t setFrontProcessWithOptions(ProcessSerialNumber psn, CGWindowID window,
                                                    std::uint32_t mode) = 0;
    virtual std::int32_t postEventRecordTo(ProcessSerialNumber psn,
                                           std::span<const std::uint8_t> record) = 0;
    virtual CGSSpaceID spaceCreate(CGSConnectionID connection, std::int32_t flag,
                                   const cf::TypeRef& options) = 0;
    virtual std::int32_t spaceSetAbsoluteLevel(CGSConnectionID connection, CGSSpaceID space,
                                               std::int32_t level) = 0;
    virtual std::int32_t showSpaces(CGSConnectionID connection, const cf::ArrayRef& spaces) = 0;
    virtual std::int32_t spaceAddWindowsAndRemoveFromSpaces(CGSConnectionID connection,
                                                            CGSSpaceID space,
                                                            const cf::ArrayRef& windows,
                                                            std::int32_t mask) = 0;
};

// Installs the process's SkyLight backend; nullptr uninstalls it.
void installBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> installedBackend();

}  // namespace platform::skylight
