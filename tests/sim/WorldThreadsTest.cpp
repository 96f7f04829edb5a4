#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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

// Delayed announcements on real threads: a machine's come in the order of its changes, and those
// still to come when the fixture takes the machine apart (its threads stopped first) go with it.
TEST_F(WorldThreads, DelayedAnnouncementsKeepTheirOrderAndThoseStillToComeGoWithTheMachine) {
    using namespace std::chrono_literals;
    namespace appkit = platform::appkit;
    // Shared with the observer, which runs on the main queue's thread.
    struct Heard {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::string> names;  // guarded by mutex
    };
    const auto heard = std::make_shared<Heard>();
    auto& centre = appkit::NSWorkspace::shared().notificationCenter();
    const auto token = centre.addObserverForName(
        std::nullopt, nullptr, platform::foundation::NSOperationQueue::mainQueue(),
        [heard](const platform::foundation::NSNotification& n) {
            auto app =
                n.userInfoValue<appkit::NSRunningApplicationRef>(appkit::NSWorkspaceApplicationKey);
            std::lock_guard lock(heard->mutex);
            heard->names.push_back(n.name() + " " +
                                   (app ? std::to_string((*app)->processIdentifier()) : "-"));
            heard->arrived.notify_all();
        });
    world.announcements().setNotificationLatency(20ms);
    std::vector<std::string> expected;
    for (pid_t pid = 700; pid < 720; ++pid) {
        world.launchApp({.name = "App", .pid = pid});
        expected.push_back("NSWorkspaceWillLaunchApplicationNotification " + std::to_string(pid));
        expected.push_back("NSWorkspaceDidLaunchApplicationNotification " + std::to_string(pid));
    }
    std::vector<std::string> names;
    {
        std::unique_lock lock(heard->mutex);
        heard->arrived.wait_for(lock, 60s, [&] { return heard->names.size() >= expected.size(); });
        names = heard->names;
    }
    EXPECT_EQ(names, expected);
    // Still to come when the test ends.
    world.announcements().setNotificationLatency(std::chrono::hours(1));
    world.launchApp({.name = "Late", .pid = 800});
    centre.removeObserver(token);
}

}  // namespace
