// Two machines installed one after the other in one process: each has its own process context,
// so what the system wrote under the first (a setting, an observer, a monitor, a cache entry,
// the screen-capture answer) is not seen under the second, and the first's shared instances go
// with it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/stage/StageManagerState.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/SystemPermissions.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

namespace appkit = platform::appkit;
namespace foundation = platform::foundation;

// One machine of the pair: its own configuration directory (read by its context), World and
// installation.
struct Machine {
    // Declared first, so it is built before the World and the installation and destroyed after
    // both; C++ builds members in declaration order and destroys them in reverse.
    testsupport::ConfigDirectory config;
    sim::World world;
    // Takes `world` by reference, which is only valid because `world` is declared above it and so
    // is already constructed; swapping the two members would hand the installation an unbuilt
    // World.
    sim::Installation installed{world, sim::InstallTime::deterministic};
};

// An empty delegate: the application-delegate case only checks whether some delegate is still set
// under the second machine, not what it does.
class NoDelegate : public appkit::NSApplicationDelegate {};

TEST(SharedState, NothingWrittenUnderOneMachineIsSeenUnderTheNext) {
    // Each case runs twice. `write` then `seen` under the first machine must give true. `seen`
    // alone under the second machine must give false.
    struct Case {
        std::string name;
        std::function<void(sim::World&)> write;  // under the first machine
        std::function<bool()> seen;              // under the second: true when it leaked
    };
    // One counter shared by the observer cases. Every closure holds a copy of this shared_ptr, so
    // the counter lives as long as any registered copy of `count` does.
    const auto calls = std::make_shared<int>(0);
    // Counts every delivery. Each observer case registers this under the first machine, then posts
    // "Ping" and asks whether the count moved.
    const auto count = [calls](const foundation::NSNotification&) { ++*calls; };
    // Kept by the test across all cases, so the test's own scope never destroys a delegate set
    // under the first machine; only the context's hold on it is under test.
    const auto delegate = std::make_shared<NoDelegate>();
    const std::vector<Case> cases = {
        {"standard user defaults",
         [](sim::World&) { foundation::NSUserDefaults::standardUserDefaults().setBool("k", true); },
         [] {
             // A non-null object means the key written under the first machine is still there.
             return foundation::NSUserDefaults::standardUserDefaults().objectForKey("k") != nullptr;
         }},
        {"settings model",
         [](sim::World&) { vistrel::AppSettings::shared().setThumbnailWidth(320); },
         [] { return vistrel::AppSettings::shared().thumbnailWidth() == 320; }},
        {"workspace notification observer",
         [count](sim::World&) {
             (void)appkit::NSWorkspace::shared().notificationCenter().addObserverForName(
                 "Ping", nullptr, std::nullopt, count);
         },
         [calls] {
             // The count is read right after posting, with no run of the runtime in between, so
             // delivery has to happen inside the post call itself.
             appkit::NSWorkspace::shared().notificationCenter().postNotificationName("Ping",
                                                                                     nullptr);
             return *calls != 0;
         }},
        {"default notification observer",
         [count](sim::World&) {
             (void)foundation::NSNotificationCenter::defaultCenter().addObserverForName(
                 "Ping", nullptr, std::nullopt, count);
         },
         [calls] {
             // Same check as the workspace case, through the process-wide default center.
             foundation::NSNotificationCenter::defaultCenter().postNotificationName("Ping",
                                                                                    nullptr);
             return *calls != 0;
         }},
        {"distributed notification observer",
         [count](sim::World&) {
             (void)foundation::NSDistributedNotificationCenter::defaultCenter().addObserverForName(
                 "Ping", nullptr, std::nullopt, count);
         },
         [calls] {
             // Same check again, through the distributed center.
             foundation::NSDistributedNotificationCenter::defaultCenter().postNotificationName(
                 "Ping", nullptr);
             return *calls != 0;
         }},
        {"event monitor",
         [](sim::World&) {
             (void)appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
                 appkit::NSEventMaskLeftMouseDown, [](const appkit::NSEvent& e) { return e; });
         },
         [] { return appkit::events::installedMonitorCount(appkit::events::Route::local) != 0; }},
        {"application delegate",
         [delegate](sim::World&) { appkit::NSApplication::shared().setDelegate(delegate); },
         [] { return appkit::NSApplication::shared().delegate() != nullptr; }},
        {"Stage Manager answer",
         [](sim::World& world) {
             // The world is changed, and then the answer is asked for once so that anything cached
             // holds `true`. Under the second machine, `true` can only come from that leftover
             // answer.
             world.stageManager().setEnabled(true);
             (void)vistrel::isStageManagerEnabled();
         },
         [] { return vistrel::isStageManagerEnabled(); }},
        {"screen-capture answer",  // a machine grants it unless told otherwise
         [](sim::World& world) {
             // Denial is set and then queried, so a cache holds it. Because a fresh machine grants
             // by default, a denial seen under the second machine means the first machine's answer
             // survived.
             world.permissions().setScreenCaptureGranted(false);
             (void)vexilo::cachedScreenCaptureAccess();
         },
         [] { return !vexilo::cachedScreenCaptureAccess(); }},
        {"library headless flag", [](sim::World&) { vexilo::setLibraryHeadless(true); },
         [] { return vexilo::isLibraryHeadless(); }},
        {"logger switch", [](sim::World&) { vexilo::Logger::setEnabled(true); },
         [] { return vexilo::Logger::isEnabled(); }},
        {"localisation table",
         [](sim::World&) {
             // Any translation other than the key itself counts as the table surviving into the
             // second machine.
             foundation::installLocalizationTable({{"Key", "Schlüssel"}});
         },
         [] { return foundation::NSLocalizedString("Key") != "Key"; }},
        {"current locale", [](sim::World&) { foundation::NSLocale::setCurrentLocale("de_DE"); },
         [] { return foundation::NSLocale::currentLocale().localeIdentifier() != "en_US"; }},
    };
    // The first machine lives only in the inner block, so it is fully torn down before the second
    // is built.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Machine first;
            *calls = 0;
            c.write(first.world);
            // ASSERT, not EXPECT: if the write is not visible even under its own machine, a false
            // result later proves nothing. A failure here ends the whole test, including the
            // remaining cases.
            ASSERT_TRUE(c.seen()) << "the first machine sees what was written under it";
        }
        Machine second;
        *calls = 0;
        // The counter was zeroed after the second machine was built, so only a delivery to an
        // observer left over from the first machine can raise it.
        EXPECT_FALSE(c.seen());
    }
}

// The shared instances of the library and the application are made once per machine and go
// with it; the next machine makes its own.
TEST(SharedState, EachMachineHasItsOwnSharedInstances) {
    // Instances of unrelated types are erased to shared_ptr<void>, so one table and one comparison
    // cover all of them.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<void>()> instance;
    };
    const std::vector<Case> cases = {
        {"library facade", [] { return std::shared_ptr<void>(vexilo::Vexilo::shared()); }},
        {"permissions", [] { return std::shared_ptr<void>(vexilo::SystemPermissions::shared()); }},
        {"thumbnail generator",
         [] { return std::shared_ptr<void>(vistrel::ThumbnailGenerator::shared()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A weak_ptr watches the first instance without owning it. It expires only when no
        // shared_ptr to the instance remains anywhere.
        std::weak_ptr<void> earlier;
        {
            Machine first;
            // `made` is an owner that ends with the block, together with the machine.
            const auto made = c.instance();
            // A second request under the same machine must return the very same object.
            EXPECT_EQ(c.instance(), made) << "one per machine";
            // Copied out before `made` goes out of scope, so the check after the block sees
            // whether anything else still owns the instance.
            earlier = made;
        }
        // Expiry shows that tearing down the machine dropped the last owner.
        EXPECT_TRUE(earlier.expired()) << "gone with its machine";
        Machine second;
        // The new instance is not compared with the old address: once the old one has expired its
        // memory may be reused, so equal addresses would prove nothing.
        EXPECT_NE(c.instance(), nullptr);
    }
}

}  // namespace
