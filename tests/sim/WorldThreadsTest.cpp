#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"

namespace {

using WorldThreads = testsupport::ThreadedDesktopFixture;

using namespace platform::ax;

// Readers on several threads while the machine changes under them: every answer is one of the
// defined ones, and the sanitizers see no race on the World's state or journal.
TEST_F(WorldThreads, CallsFromManyThreadsWhileWindowsOpenAndCloseAreSafe) {
    const pid_t pid = world.launchApp({.name = "Mail"});
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            auto app = AXUIElementCreateApplication(pid);
            while (!stop.load()) {
                platform::cf::TypeRef windows;
                if (AXUIElementCopyAttributeValue(app, kAXWindowsAttribute, &windows) !=
                    kAXErrorSuccess) {
                    ++unexpected;
                    continue;
                }
                auto list = platform::cf::arrayOf<AXUIElement>(windows);
                for (const auto& w : list.value_or(std::vector<AXUIElementRef>{})) {
                    platform::cf::TypeRef title;
                    AXError e = AXUIElementCopyAttributeValue(w, kAXTitleAttribute, &title);
                    if (e != kAXErrorSuccess && e != kAXErrorInvalidUIElement) ++unexpected;
                }
                (void)platform::appkit::NSWorkspace::shared().runningApplications();
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        const auto id = world.openWindow(pid, {.title = "Window"});
        if (i % 3 == 0) world.minimize(id);
        world.closeWindow(id);
        if (i % 50 == 0) world.clearJournal();
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
