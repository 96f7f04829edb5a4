// The machine's displays as the window server knows them: which displays a rectangle of the
// global coordinate space falls on. Forwards to the installed display backend; with none
// installed there are no displays and the call fails with kCGErrorNoneAvailable.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cg/CGError.h"
#include "platform/cg/CGGeometry.h"

namespace platform::cg {

// A display's number (the same type ScreenCaptureAccess.h names for the main display).
using CGDirectDisplayID = std::uint32_t;

// The displays whose bounds intersect `rect`: with `displays` null, `*matchingDisplayCount` is
// the number of them; otherwise at most `maxDisplays` of them are written to `displays` and
// `*matchingDisplayCount` is the number written.
CGError CGGetDisplaysWithRect(CGRect rect, std::uint32_t maxDisplays, CGDirectDisplayID* displays,
                              std::uint32_t* matchingDisplayCount);

class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    // Every display whose bounds intersect `rect`, in the window server's display order (the
    // main display first).
    virtual CGError displaysWithRect(const CGRect& rect, std::vector<CGDirectDisplayID>& out) = 0;
};

// Installs the process's display backend; nullptr uninstalls it.
void installDisplayBackend(std::shared_ptr<DisplayBackend> backend);
std::shared_ptr<DisplayBackend> installedDisplayBackend();

}  // namespace platform::cg
