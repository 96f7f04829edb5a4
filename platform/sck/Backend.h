// The screen-capture service behind SCShareableContent. A host (a test fixture, the demo)
// installs one for the process; the simulated machine provides it.
#pragma once

#include <memory>

#include "platform/sck/SCScreenshotManager.h"
#include "platform/sck/SCShareableContent.h"

namespace platform::sck {

class Backend {
  public:
    virtual ~Backend() = default;
    // Answers the request through `completionHandler`, exactly once, on a queue of its own.
    virtual void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                     SCShareableContentCompletionHandler completionHandler) = 0;
    // Answers one single-window capture through `completionHandler`, exactly once; a backend
    // that does not capture answers SCStreamErrorFailedToStart at once.
    virtual void captureImage(const SCContentFilter& filter,
                              const SCStreamConfiguration& configuration,
                              SCScreenshotCompletionHandler completionHandler);
};

// Installs the process's screen-capture backend; nullptr uninstalls it.
void installBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> installedBackend();

}  // namespace platform::sck
