/*
 * Out-of-line members of the window record: its constructor, the owner's application lookup and
 * record equality.
 */
#include "vexilo/discovery/CapturedWindow.h"

#include <utility>

namespace vexilo {

CapturedWindow::CapturedWindow(Fields fields) : f_(std::move(fields)) {}

platform::appkit::NSRunningApplicationRef CapturedWindow::runningApplication() const {
    return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(f_.ownerPID);
}

bool operator==(const CapturedWindow& a, const CapturedWindow& b) {
    // Short-circuits, so the platform element comparison runs only when id and owner already
    // agree.
    return a.id() == b.id() && a.ownerPID() == b.ownerPID() &&
           platform::cf::CFEqual(a.axElement(), b.axElement());
}

}  // namespace vexilo
