#include "platform/appkit/NSScreen.h"

#include <atomic>

#include "platform/cf/BackendSlot.h"

namespace platform::appkit {

namespace {

platform::cf::BackendSlot<ScreenBackend>& screenSlot() {
    static platform::cf::BackendSlot<ScreenBackend> instance;
    return instance;
}

// Bumped on every change; each thread keeps the configuration it read last with the count it
// was read at, so that reading the screens while nothing changes costs one atomic load.
std::atomic<std::uint64_t> generation{1};

struct Snapshot {
    NSScreen::List screens;
    std::optional<NSScreen> main;
};

const Snapshot& current() {
    thread_local std::uint64_t seen = 0;
    thread_local Snapshot snapshot;
    const std::uint64_t now = generation.load(std::memory_order_acquire);
    if (now != seen) {
        ScreenConfiguration configuration;
        if (auto backend = screenSlot().installed()) configuration = backend->screens();
        Snapshot fresh;
        if (configuration.mainScreen && *configuration.mainScreen < configuration.screens.size()) {
            fresh.main = configuration.screens[*configuration.mainScreen];
        }
        fresh.screens =
            std::make_shared<const std::vector<NSScreen>>(std::move(configuration.screens));
        snapshot = std::move(fresh);
        seen = now;
    }
    return snapshot;
}

}  // namespace

NSScreen::List NSScreen::screens() { return current().screens; }

std::optional<NSScreen> NSScreen::mainScreen() { return current().main; }

void installScreenBackend(std::shared_ptr<ScreenBackend> backend) {
    screenSlot().install(std::move(backend));
    screensDidChange();
}

std::shared_ptr<ScreenBackend> installedScreenBackend() { return screenSlot().installed(); }

void screensDidChange() { generation.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace platform::appkit
