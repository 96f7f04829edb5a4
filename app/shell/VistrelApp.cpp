/*
 * Makes the delegate before installing it, and keeps the app description on main()'s stack so the
 * delegate lives for as long as run() does.
 */
#include "app/shell/VistrelApp.h"

#include "platform/appkit/NSApplication.h"

namespace vistrel {

ApplicationDelegateAdaptor::ApplicationDelegateAdaptor()
    : delegate_(std::make_shared<AppDelegate>()) {
    platform::appkit::NSApplication::shared().setDelegate(delegate_);
}

void VistrelApp::main() {
    const VistrelApp app;
    platform::appkit::NSApplication::shared().run();
}

}  // namespace vistrel
