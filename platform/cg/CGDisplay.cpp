/*
 * Answers which displays a rectangle falls on by asking the backend held in displaySlot and
 * copying its list into the caller's array. The count pointer is checked and zeroed first, so
 * every later failure leaves it at 0.
 */
#include "platform/cg/CGDisplay.h"

#include <algorithm>
#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::cg {

namespace {

constinit cf::BackendSlot<DisplayBackend> displaySlot;

}  // namespace

void installDisplayBackend(std::shared_ptr<DisplayBackend> backend) {
    displaySlot.install(std::move(backend));
}

std::shared_ptr<DisplayBackend> installedDisplayBackend() { return displaySlot.installed(); }

CGError CGGetDisplaysWithRect(CGRect rect, std::uint32_t maxDisplays, CGDirectDisplayID* displays,
                              std::uint32_t* matchingDisplayCount) {
    if (!matchingDisplayCount) return kCGErrorIllegalArgument;
    *matchingDisplayCount = 0;
    const auto backend = installedDisplayBackend();
    if (!backend) return kCGErrorNoneAvailable;
    std::vector<CGDirectDisplayID> found;
    const CGError error = backend->displaysWithRect(rect, found);
    if (error != kCGErrorSuccess) return error;
    // With no array the call only counts: the full number of matches comes back and maxDisplays is
    // not read.
    if (!displays) {
        *matchingDisplayCount = static_cast<std::uint32_t>(found.size());
        return kCGErrorSuccess;
    }
    // Truncates to the caller's room: three matches with maxDisplays 2 write the first two and
    // report 2.
    const auto written = std::min<std::size_t>(found.size(), maxDisplays);
    std::copy_n(found.begin(), written, displays);
    *matchingDisplayCount = static_cast<std::uint32_t>(written);
    return kCGErrorSuccess;
}

}  // namespace platform::cg
