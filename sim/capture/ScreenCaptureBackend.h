// The screen-capture framework of the simulated machine: the shareable-content request answers
// from the kernel's windows as they stand when it is made (front to back; with on-screen windows
// only, the windows the window server shows), each owned by its process, followed by the raw
// windows a test added. The answer comes on the backend's own serial queue, after the capture
// area's shareable-content latency (virtual time under the deterministic runtime); a failure set on
// the capture area, or a missing Screen Recording grant (SCStreamErrorUserDeclined), answers an
// error instead. Every request is counted and journalled: area "sck", call "getShareableContent",
// name "excludeDesktopWindows=<bool>, onScreenWindowsOnly=<bool>", result 0 or the error code.
//
// Not simulated: desktop windows (the machine has none, so excluding them changes nothing),
// displays and applications in the content, and a request that never answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Executor.h"
#include "platform/sck/Backend.h"
#include "sim/Kernel.h"
#include "sim/capture/Capture.h"

namespace sim {

class Permissions;

class ScreenCaptureBackend final : public platform::sck::Backend {
  public:
    ScreenCaptureBackend(Kernel& kernel, Capture& capture, const Permissions& permissions);

    void getShareableContent(
        bool excludeDesktopWindows, bool onScreenWindowsOnly,
        platform::sck::SCShareableContentCompletionHandler completionHandler) override;
    // A single-window capture (drawn as WindowCapture.h says): the window drawn at the configured
    // size, answered on the same queue as the content; journalled as "captureImage" with the
    // window.
    void captureImage(const platform::sck::SCContentFilter& filter,
                      const platform::sck::SCStreamConfiguration& configuration,
                      platform::sck::SCScreenshotCompletionHandler completionHandler) override;

  private:
    // Every window of the stack (and the scripted ones), front to back, as content; called with
    // the kernel's lock held. While nothing it is made from has changed, the last content is
    // given again, so a scan that asks once per application does not make the desktop's windows
    // again each time.
    platform::sck::SCShareableContentRef contentLocked(bool onScreenWindowsOnly);
    // What content depends on beside the stack.
    struct ContentQuestion {
        std::uint64_t ownWindows = 0;  // Kernel::ownWindowsRevisionLocked
        bool onScreenWindowsOnly = false;
        std::size_t rawWindows = 0;  // scripted windows are only ever added
        pid_t ownPid = 0;
        double height = 0;  // the main display's, which our own windows' frames are flipped by
        friend bool operator==(const ContentQuestion&, const ContentQuestion&) = default;
    };

    Kernel& kernel_;
    Capture& capture_;
    const Permissions& permissions_;
    platform::runtime::SerialQueue answers_;
    KeptAnswer<platform::sck::SCShareableContentRef, ContentQuestion> content_;  // under the lock
};

}  // namespace sim
