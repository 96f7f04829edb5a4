/*
 * Keeps the process's one installed window-server connection in a function-local slot that is
 * built on its first use, so an install or lookup made from another static initialiser finds it
 * already constructed.
 */
#include "platform/appkit/WindowServerConnection.h"

#include "platform/cf/BackendSlot.h"

namespace platform::appkit {

namespace {
platform::cf::BackendSlot<WindowServerConnection>& connectionSlot() {
    static platform::cf::BackendSlot<WindowServerConnection> s;
    return s;
}
}  // namespace

void installWindowServerConnection(std::shared_ptr<WindowServerConnection> connection) {
    connectionSlot().install(std::move(connection));
}

std::shared_ptr<WindowServerConnection> installedWindowServerConnection() {
    return connectionSlot().installed();
}

}  // namespace platform::appkit
