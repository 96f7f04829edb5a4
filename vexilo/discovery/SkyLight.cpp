/*
 * Opens SkyLight by path and resolves six named symbols into the bridge's atomic slots; table()
 * copies the slots with acquire loads that pair with the release stores made while opening. The
 * process's bridge lives in a process-context slot, and the free functions forward to it. The two
 * operations load first, box their ids into a CF array of numbers, and call the function only when
 * its slot is filled, so a missing framework or symbol makes them do nothing.
 */
#include "vexilo/discovery/SkyLight.h"

#include <string>
#include <vector>

#include "platform/cf/Array.h"
#include "platform/cf/Number.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/skylight/DynamicLoader.h"

namespace vexilo {

namespace cf = platform::cf;

namespace {

// The mask of Spaces that the moved windows leave.
constexpr std::int32_t kLeaveEverySpace = 7;

// A symbol that dlsym does not find leaves its slot untouched, which is null on a fresh bridge.
template <class Fn>
void lookUp(void* handle, const char* name, std::atomic<Fn>& slot) {
    if (void* address = skylight::dlsym(handle, name)) {
        slot.store(reinterpret_cast<Fn>(address), std::memory_order_release);
    }
}

// Each value is cast to T before boxing: the callers pick 64-bit numbers for Space ids and 32-bit
// ones for window ids.
template <class T, class From>
cf::ArrayRef numbers(std::span<const From> values) {
    std::vector<cf::TypeRef> out;
    out.reserve(values.size());
    for (From v : values) out.push_back(cf::makeNumber(static_cast<T>(v)));
    return cf::makeArray(std::move(out));
}

}  // namespace

PrivateFrameworkBridge& PrivateFrameworkBridge::shared() {
    static constinit const platform::runtime::ContextSlot<PrivateFrameworkBridge> slot{
        [] { return std::shared_ptr<PrivateFrameworkBridge>(new PrivateFrameworkBridge); }};
    return slot.get();
}

bool PrivateFrameworkBridge::open() {
    const std::string path(skylight::kSkyLightPath);
    void* handle = skylight::dlopen(path.c_str(), RTLD_LAZY);
    if (!handle) return false;
    lookUp(handle, "_SLPSSetFrontProcessWithOptions", setFrontProcessWithOptions_);
    lookUp(handle, "SLPSPostEventRecordTo", postEventRecordTo_);
    lookUp(handle, "SLSSpaceCreate", spaceCreate_);
    lookUp(handle, "SLSSpaceSetAbsoluteLevel", spaceSetAbsoluteLevel_);
    lookUp(handle, "SLSShowSpaces", showSpaces_);
    lookUp(handle, "SLSSpaceAddWindowsAndRemoveFromSpaces", spaceAddWindowsAndRemoveFromSpaces_);
    // The handle is stored after every slot, so a reader whose acquire load sees the handle also
    // sees the symbols resolved before it.
    handle_.store(handle, std::memory_order_release);
    return true;
}

void PrivateFrameworkBridge::load() {
    // open's answer goes to once_; false comes only from a failed dlopen, before any slot is
    // written.
    once_.call([this] { return open(); });
}

SkyLightTable PrivateFrameworkBridge::table() const {
    constexpr auto acquire = std::memory_order_acquire;
    return {
        .handle = handle_.load(acquire),
        .setFrontProcessWithOptions = setFrontProcessWithOptions_.load(acquire),
        .postEventRecordTo = postEventRecordTo_.load(acquire),
        .spaceCreate = spaceCreate_.load(acquire),
        .spaceSetAbsoluteLevel = spaceSetAbsoluteLevel_.load(acquire),
        .showSpaces = showSpaces_.load(acquire),
        .spaceAddWindowsAndRemoveFromSpaces = spaceAddWindowsAndRemoveFromSpaces_.load(acquire),
    };
}

void PrivateFrameworkBridge::showSpaces(CGSConnectionID connection,
                                        std::span<const SpaceID> spaces) {
    load();
    // The array is built before the slot is checked, even when the function turns out to be
    // missing.
    auto list = numbers<std::uint64_t>(spaces);
    if (auto show = table().showSpaces) show(connection, list);
}

void PrivateFrameworkBridge::addWindowsToSpace(CGSConnectionID connection, SpaceID space,
                                       std::span<const CGWindowID> windows) {
    load();
    auto list = numbers<std::uint32_t>(windows);
    if (auto add = table().spaceAddWindowsAndRemoveFromSpaces) {
        add(connection, static_cast<skylight::CGSSpaceID>(space), list, kLeaveEverySpace);
    }
}

void loadSkyLight() { PrivateFrameworkBridge::shared().load(); }

SkyLightTable skyLightTable() { return PrivateFrameworkBridge::shared().table(); }

void showSpaces(CGSConnectionID connection, std::span<const SpaceID> spaces) {
    PrivateFrameworkBridge::shared().showSpaces(connection, spaces);
}

void addWindowsToSpace(CGSConnectionID connection, SpaceID space,
                       std::span<const CGWindowID> windows) {
    PrivateFrameworkBridge::shared().addWindowsToSpace(connection, space, windows);
}

}  // namespace vexilo
