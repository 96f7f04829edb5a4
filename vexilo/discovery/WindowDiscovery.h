// Finds the windows of one running application and turns each into a window record, in two
// passes: the screen-capture framework's list of on-screen windows (only while the library is
// not headless and holds the screen-capture grant), then the accessibility windows that pass
// did not produce. `discover` reports every window it finds; `discoverNew` only windows whose
// ids the store does not hold, and returns at once when the window server lists nothing new.
// Discovery reads the store but never writes it: the caller merges what it returns.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Task.h"
#include "platform/sck/SCShareableContent.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/DiscoveredWindowBuilder.h"
#include "vexilo/discovery/ScreenshotService.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowRepository.h"

namespace vexilo {

struct WindowDiscovery {
    using Application = platform::appkit::NSRunningApplicationRef;
    using WindowIDs = std::set<platform::cg::CGWindowID>;
    using Records = std::vector<CapturedWindow>;

    // The store that discovery reads: known ids, fresh previews, stored records. Must not be null.
    std::shared_ptr<WindowRepository> repository;
    // Its `headless` goes with every preview capture.
    ScreenshotService screenshotService;
    WindowEnumerator enumerator;

    // How long the shareable-content request and each pass's builders may take, in seconds.
    static constexpr double kTimeLimit = 10.0;
    // Builders in flight per pass.
    static constexpr int kMaxBuilders = 4;

    // Every window of the application: the screen-capture pass's records first, then the
    // accessibility pass's. Never fails; every failure means fewer records. A null application
    // has none.
    platform::runtime::Task<Records> discover(Application application) const;
    // Only windows whose ids the store does not hold for the application's process.
    platform::runtime::Task<Records> discoverNew(Application application) const;

    // The passes and their steps; `application` must not be null.

    // Whether the screen-capture pass may run: the library is not headless and holds the grant.
    static bool screenCapturePassAllowed();
    // The records of the application's on-screen windows outside `excluded`; absent when the
    // shareable content is unavailable.
    platform::runtime::Task<std::optional<Records>> discoverSCK(Application application,
                                                                WindowIDs excluded) const;
    // The records of the accessibility windows outside `excluded`.
    platform::runtime::Task<Records> discoverAX(Application application, WindowIDs excluded) const;
    // The current content (desktop windows excluded, on-screen windows only), or absent on error.
    static platform::runtime::Task<std::optional<platform::sck::SCShareableContentRef>>
    fetchShareableContent();
    // At least 100 by 100 points, at layer 0 and on screen; logs the verdict.
    bool isAcceptableSCKWindow(const platform::sck::SCWindow& window) const;
    // The accessibility windows of `pid` that pass the window rules, each with its id (never
    // one in `excluded`, never one an earlier element took by matching) and its window-server
    // entry. Blocking: runs on the discovery queue. Once `stop` is requested (or the runtime
    // shuts down) it answers no candidate, testing the stop between the probe's ids and between
    // elements, so a slow application holds it for one id or one element at most.
    std::vector<AXCandidate> collectAXCandidates(
        pid_t pid, const WindowIDs& excluded,
        const platform::appkit::NSRunningApplication& application, std::stop_token stop = {}) const;

    DiscoveredWindowBuilder builder() const {
        return DiscoveredWindowBuilder(repository, screenshotService);
    }
};

}  // namespace vexilo
