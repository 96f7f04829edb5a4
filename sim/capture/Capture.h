// The capture area of the simulated machine: the knobs of every way the machine captures a
// window (the window server's hardware capture and public window image, the screen-capture
// framework's shareable content and single-window capture) and what it counts of them. The
// backends that answer those calls live beside the window server
// (windowserver/WindowServerBackend.h) and here (ScreenCaptureBackend.h), draw as
// WindowCapture.h says, and read this area under the kernel's lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/cg/CGWindow.h"
#include "platform/sck/SCShareableContent.h"
#include "sim/Records.h"

namespace sim {

class Kernel;
class Installation;
class Permissions;

enum class SingleWindowCaptureAnswer { image, error, noImage };

// One single-window capture as it was asked for.
struct SingleWindowCapture {
    platform::cg::CGWindowID windowID = 0;
    std::size_t width = 0, height = 0;
    bool showsCursor = true, ignoreGlobalClipDisplay = false, ignoreShadowsSingleWindow = false;
};

// Captures and frame reads of the machine (WindowServerBackend.h, ScreenCaptureBackend.h).
struct WindowCaptureState {
    SingleWindowCaptureAnswer singleWindowAnswer = SingleWindowCaptureAnswer::image;
    std::vector<SingleWindowCapture> singleWindowCaptures;
    int mainThreadCaptures = 0;
    int mainThreadFrameReads = 0;
    int windowImageRequests = 0;
};

// One window's capture faults: it gives no image, it costs this much more, and what a capture
// whose first window it is answers.
struct WindowCaptureFaults {
    bool fails = false;
    std::chrono::nanoseconds latency{0};
    CaptureAnswer answer = CaptureAnswer::images;
};

// The screen-capture framework's shareable content (ScreenCaptureBackend.h).
struct ScreenCaptureState {
    std::chrono::nanoseconds latency{0};
    std::optional<platform::sck::SCStreamErrorCode> failure;
    std::vector<platform::sck::SCWindow> rawWindows;
    int requests = 0;
};

class Capture {
  public:
    using Duration = std::chrono::nanoseconds;

    // The framework's backend reads the Screen Recording grant.
    Capture(Kernel& kernel, const Permissions& permissions);
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // A capture call costs this latency plus that of each window it captures (virtual time,
    // through blockFor); a failing window gives no image. Negative latencies count as none.
    void setLatency(Duration latency);
    void setLatency(platform::cg::CGWindowID id, Duration latency);
    void fail(platform::cg::CGWindowID id);
    void clearFailure(platform::cg::CGWindowID id);
    // What a capture whose first window is `id` answers: images (as usual), null, a list of
    // values that are not images, or an empty list.
    void setAnswer(platform::cg::CGWindowID id, CaptureAnswer answer);

    // The screen-capture framework (ScreenCaptureBackend.h): the shareable-content request answers
    // after this latency, or with this error until cleared; raw windows (any owner, or none)
    // follow the real ones; every request is counted.
    void setShareableContentLatency(Duration latency);
    void failShareableContent(platform::sck::SCStreamErrorCode code);
    void clearShareableContentFailure();
    void addRawShareableWindow(platform::sck::SCWindow window);
    int shareableContentRequests() const;
    // Single-window captures of the framework: what they answer, and the configuration each
    // one was asked with, in order.
    void setSingleWindowAnswer(SingleWindowCaptureAnswer answer);
    std::vector<SingleWindowCapture> singleWindowCaptures() const;

    // Blocking captures (the hardware capture, the public window image) and accessibility frame
    // reads ("AXPosition", "AXSize") made on the main thread.
    int mainThreadCaptures() const;
    int mainThreadFrameReads() const;
    // Public window images made (CGWindowListCreateImage), counted whatever they answered.
    int windowImageRequests() const;

    // Puts the screen-capture framework's backend in.
    void installInto(Installation& installation);

    // For the backends, with the kernel's lock held.
    Duration latencyLocked() const { return latency_; }
    // Whether the Screen Recording grant is given: without it the public window image shows no
    // window (the hardware capture does not ask).
    bool screenCaptureGrantedLocked() const;
    // The faults of window `id` (none set: none).
    WindowCaptureFaults windowFaultsLocked(platform::cg::CGWindowID id) const;
    ScreenCaptureState& shareableContentLocked() { return screen_; }
    WindowCaptureState& windowCapturesLocked() { return windows_; }
    // Counts a capture (or, with `frameRead`, a frame read) when made on the main thread.
    void noteThreadLocked(bool frameRead);

  private:
    template <class F>
    void withWindow(platform::cg::CGWindowID id, F change);

    Kernel& kernel_;
    const Permissions& permissions_;
    // Guarded by the kernel's lock.
    Duration latency_{0};
    std::unordered_map<platform::cg::CGWindowID, WindowCaptureFaults> windowFaults_;
    ScreenCaptureState screen_;
    WindowCaptureState windows_;
};

}  // namespace sim
