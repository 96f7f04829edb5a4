// Why a window capture gave no image. The cases carry no message text.
#pragma once

namespace vexilo {

enum class ScreenshotError {
    permissionDenied,  // the service or the library is headless, or there is no screen-capture
                       // grant
    captureFailure,    // the window server gave no image
    invalidWindow,     // for callers; the capture never raises it
    timeout,           // for callers; the capture never raises it
};

}  // namespace vexilo
