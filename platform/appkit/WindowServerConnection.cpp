#include "platform/appkit/WindowServerConnection.h"

#include "platform/cf/BackendSlot.h"

namespace platform::appkit {

namespace {
platform::cf::BackendSlot<WindowServerConnection>& connectionSlot() {
    static platform::cf::BackendSlot<WindowServerConnection> s;
    return s;
}
}  // namespace

double AlphaState::at(platform::runtime::Instant t) const {
    if (!animation || from == to) return to;
    const double elapsed = std::chrono::duration<double>(t - start).count();
    return from + (to - from) * animation->progress(elapsed);
}

void installWindowServerConnection(std::shared_ptr<WindowServerConnection> connection) {
    connectionSlot().install(std::move(connection));
}

std::shared_ptr<WindowServerConnection> installedWindowServerConnection() {
    return connectionSlot().installed();
}

}  // namespace platform::appkit
