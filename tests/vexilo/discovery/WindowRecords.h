// Window records for the store's tests and benchmark, built without a simulated machine: the
// element is made directly from (pid, object id), so two records made with the same numbers
// share an element, as two discoveries of one window do.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGGeometry.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace testsupport {

struct RecordDescription {
    platform::cg::CGWindowID id = 0;
    pid_t pid = 0;
    std::optional<std::string> title = std::string("Window");
    std::optional<std::string> bundleID = std::string("com.example.app");
    platform::cg::CGRect bounds = platform::cg::CGRectMake(10, 20, 800, 600);
    platform::runtime::Date lastInteraction{};
    // The element's object id; absent: the window id.
    std::optional<std::uint64_t> objectID{};
};

inline vexilo::CapturedWindow makeRecord(const RecordDescription& request) {
    const auto pid = request.pid;
    return vexilo::CapturedWindow({
        .id = request.id,
        .title = request.title,
        .ownerBundleID = request.bundleID,
        .ownerPID = pid,
        .bounds = request.bounds,
        .isVisible = true,
        .lastInteractionTime = request.lastInteraction,
        .axElement = platform::ax::AXUIElement::make(pid, request.objectID.value_or(request.id)),
        .appAxElement =
            platform::ax::AXUIElement::make(pid, platform::ax::AXUIElement::kApplicationObjectID),
        .subrole = std::string("AXStandardWindow"),
    });
}

}  // namespace testsupport
