/*
 * Captures window images through the installed window-server backend, answering null when none is
 * installed.
 */
#include "platform/cg/CGWindowImage.h"

#include "platform/cg/WindowServerBackend.h"

namespace platform::cg {

// The base implementation refuses every capture, so a backend that does not override it yields no
// image.
cf::CGImageRef WindowServerBackend::createWindowImage(CGRect, CGWindowListOption, CGWindowID,
                                                      CGWindowImageOption) {
    return nullptr;
}

cf::CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption,
                                       CGWindowID windowID, CGWindowImageOption imageOption) {
    const auto backend = installedWindowServerBackend();
    if (!backend) return nullptr;
    return backend->createWindowImage(screenBounds, listOption, windowID, imageOption);
}

}  // namespace platform::cg
