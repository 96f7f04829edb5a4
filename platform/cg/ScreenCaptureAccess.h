// The screen-capture grant of this process and the display streams whose creation asks the
// user for it. Answers come from the screen-capture backend installed for the process (the
// simulated machine's Screen Recording grant); with none the process holds no grant, there is
// no main display and no stream can be made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cf/Dictionary.h"
#include "platform/runtime/Executor.h"

namespace platform::cg {

using CGDirectDisplayID = std::uint32_t;
inline constexpr CGDirectDisplayID kCGNullDirectDisplay = 0;

// The display with the menu bar; kCGNullDirectDisplay when there is none.
CGDirectDisplayID CGMainDisplayID();

// Whether the process may capture the screen, asked without showing anything to the user.
bool CGPreflightScreenCaptureAccess();
// The same, but shows the system's prompt when the grant is missing.
bool CGRequestScreenCaptureAccess();

// Pixel formats of a display stream's frames, four characters as a 32-bit code.
inline constexpr std::int32_t kCVPixelFormatType_32BGRA =
    ('B' << 24) | ('G' << 16) | ('R' << 8) | 'A';

enum class CGDisplayStreamFrameStatus { frameComplete, frameIdle, frameBlank, stopped };
// Receives each frame (status and display time) on the stream's queue once it runs.
using CGDisplayStreamFrameAvailableHandler =
    std::function<void(CGDisplayStreamFrameStatus status, std::uint64_t displayTime)>;

// A stream of frames of one display. It delivers nothing until started; a stream that is never
// started, and released, has had no effect but its creation.
class CGDisplayStream {
  public:
    struct Parameters {
        CGDirectDisplayID display = kCGNullDirectDisplay;
        std::size_t outputWidth = 0;
        std::size_t outputHeight = 0;
        std::int32_t pixelFormat = 0;
        cf::DictionaryRef properties;
        runtime::Executor queue;
        CGDisplayStreamFrameAvailableHandler handler;
    };
    explicit CGDisplayStream(Parameters parameters) : parameters_(std::move(parameters)) {}
    const Parameters& parameters() const { return parameters_; }

  private:
    Parameters parameters_;
};
using CGDisplayStreamRef = std::shared_ptr<const CGDisplayStream>;

// A stream of `display` delivering frames to `handler` on `queue`; null when the display is
// unknown or the sizes are zero. Creating a stream without the grant makes the system show its
// Screen Recording prompt.
CGDisplayStreamRef CGDisplayStreamCreateWithDispatchQueue(
    CGDirectDisplayID display, std::size_t outputWidth, std::size_t outputHeight,
    std::int32_t pixelFormat, const cf::DictionaryRef& properties, runtime::Executor queue,
    CGDisplayStreamFrameAvailableHandler handler);

class ScreenCaptureBackend {
  public:
    virtual ~ScreenCaptureBackend() = default;
    // Whether the process holds the grant; `prompt`: the user is asked for it when missing.
    virtual bool screenCaptureAccess(bool prompt) = 0;
    virtual CGDirectDisplayID mainDisplayID() = 0;
    // Whether a stream may be made for `display` with these output sizes and format.
    virtual bool createDisplayStream(CGDirectDisplayID display, std::size_t outputWidth,
                                     std::size_t outputHeight, std::int32_t pixelFormat) = 0;
};

// Installs the process's screen-capture backend; nullptr uninstalls it.
void installScreenCaptureBackend(std::shared_ptr<ScreenCaptureBackend> backend);
std::shared_ptr<ScreenCaptureBackend> installedScreenCaptureBackend();

}  // namespace platform::cg
