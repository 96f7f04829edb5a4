#include "vexilo/discovery/CapturedWindow.h"

namespace vexilo {

platform::appkit::NSRunningApplicationRef CapturedWindow::runningApplication() const {
    return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(f_.ownerPID);
}

bool operator==(const CapturedWindow& a, const CapturedWindow& b) {
    return a.id() == b.id() && a.ownerPID() == b.ownerPID() &&
           platform::cf::CFEqual(a.axElement(), b.axElement());
}

}  // namespace vexilo
