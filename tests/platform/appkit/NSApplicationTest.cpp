// The shared application against the simulated machine: the delegate's callbacks over a run,
// activation and its announcements, the activation policy as the workspace reports it,
// termination that ends the main loop and leaves the process running, the about panel, and one
// machine after another in the same process.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/Executor.h"
#include "platform/ui/Inspector.h"
#include "sim/Installation.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"

namespace platform::appkit {
namespace {

using namespace std::chrono_literals;
namespace foundation = platform::foundation;
namespace cf = platform::cf;

// Writes each callback into a shared log.
class RecordingDelegate : public NSApplicationDelegate {
  public:
    explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
    void applicationDidFinishLaunching() override {
        log_.push_back("didFinishLaunching");
        if (onLaunch) onLaunch();
    }
    void applicationDidBecomeActive() override { log_.push_back("didBecomeActive"); }
    void applicationWillTerminate() override { log_.push_back("willTerminate"); }
    std::function<void()> onLaunch;

  private:
    std::vector<std::string>& log_;
};

class NSApplicationTest : public testsupport::DesktopFixture {
  protected:
    NSApplicationTest() {
        world.setOwnApplication(own);
        world.activate(finder);
        runtime.runUntilIdle();
        NSApplication::shared().setDelegate(delegate);
    }
    ~NSApplicationTest() override {
        for (const auto& token : tokens) {
            NSWorkspace::shared().notificationCenter().removeObserver(token);
            foundation::NSNotificationCenter::defaultCenter().removeObserver(token);
        }
    }
    // Logs `name` from the workspace's centre (with the application's name) or the default one.
    void listen(foundation::NSNotificationCenter& centre, std::string_view name) {
        tokens.push_back(centre.addObserverForName(
            std::string(name), nullptr, std::nullopt, [this](const foundation::NSNotification& n) {
                const auto* app =
                    n.userInfoValue<NSRunningApplicationRef>(NSWorkspaceApplicationKey);
                log.push_back(n.name() + (app ? " " + (*app)->localizedName().value_or("") : ""));
            }));
    }

    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    std::vector<std::string> log;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(log);
    std::vector<foundation::NSObjectProtocol> tokens;
};

TEST_F(NSApplicationTest, CallbacksArriveInTheirOrderOverARunThatTerminateEnds) {
    auto& app = NSApplication::shared();
    delegate->onLaunch = [&app] {
        app.activateIgnoringOtherApps(true);
        platform::runtime::mainQueue().asyncAfter(5s, [&app] { app.terminate(); });
    };
    const auto start = runtime.now();

    app.run();

    // The loop ended at the termination and the process goes on.
    EXPECT_EQ(runtime.now() - start, 5s);
    EXPECT_FALSE(app.isRunning());
    EXPECT_TRUE(app.isTerminated());
    EXPECT_EQ(log,
              (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willTerminate"}));
    EXPECT_EQ(world.application().terminations(), 1);
    app.terminate();  // a second terminate does nothing
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(world.application().terminations(), 1);
}

// A person at the machine acts once the launch is done, may let time pass, and a quit of theirs
// ends the loop at once; a run after it has no person any more.
TEST_F(NSApplicationTest, APersonAtTheMachineActsAfterTheLaunchAndTheirQuitEndsTheLoop) {
    auto& app = NSApplication::shared();
    int ticks = 0;
    platform::runtime::mainQueue().asyncAfter(1s, [&] { ++ticks; });
    world.application().setPersonAtTheMachine([&] {
        log.push_back("person");
        runtime.advance(2s);  // the application's own jobs run meanwhile
        log.push_back("ticks " + std::to_string(ticks));
        app.terminate();
    });
    const auto start = runtime.now();

    app.run();

    EXPECT_EQ(runtime.now() - start, 2s);
    EXPECT_EQ(log, (std::vector<std::string>{"didFinishLaunching", "person", "ticks 1",
                                             "willTerminate"}));
}

TEST_F(NSApplicationTest, ActivationAnnouncesInTheWorkspaceOrderThenBecomesActive) {
    auto& workspace = NSWorkspace::shared().notificationCenter();
    listen(workspace, NSWorkspaceDidDeactivateApplicationNotification);
    listen(workspace, NSWorkspaceDidActivateApplicationNotification);
    listen(foundation::NSNotificationCenter::defaultCenter(),
           NSApplicationDidBecomeActiveNotification);
    auto& app = NSApplication::shared();
    EXPECT_FALSE(app.isActive());

    app.activateIgnoringOtherApps(true);
    runtime.runUntilIdle();

    EXPECT_TRUE(app.isActive());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "NSWorkspaceDidDeactivateApplicationNotification Finder",
                       "NSWorkspaceDidActivateApplicationNotification Vistrel 2", "didBecomeActive",
                       "NSApplicationDidBecomeActiveNotification"}));

    // Already frontmost: nothing is announced again. Another application's activation does
    // not make this one active.
    log.clear();
    app.activateIgnoringOtherApps(true);
    runtime.runUntilIdle();
    EXPECT_TRUE(log.empty());
    world.activate(finder);
    runtime.runUntilIdle();
    EXPECT_FALSE(app.isActive());
    EXPECT_EQ(std::count(log.begin(), log.end(), "didBecomeActive"), 0);
}

TEST_F(NSApplicationTest, ActivationPolicyIsWhatTheWorkspaceReportsOfTheOwnProcess) {
    auto& app = NSApplication::shared();
    EXPECT_EQ(app.activationPolicy(), NSApplicationActivationPolicyRegular);

    EXPECT_TRUE(app.setActivationPolicy(NSApplicationActivationPolicyAccessory));

    EXPECT_EQ(
        NSRunningApplication::runningApplicationWithProcessIdentifier(own)->activationPolicy(),
        NSApplicationActivationPolicyAccessory);
    EXPECT_EQ(NSRunningApplication::currentApplication()->processIdentifier(), own);
    EXPECT_EQ(app.activationPolicy(), NSApplicationActivationPolicyAccessory);
}

TEST_F(NSApplicationTest, WithoutAnOwnProcessThePolicyIsRefusedAndActivationDoesNothing) {
    sim::World bare;
    auto installed = bare.install();  // this World has no own application
    auto& app = NSApplication::shared();

    EXPECT_FALSE(app.setActivationPolicy(NSApplicationActivationPolicyAccessory));
    app.activateIgnoringOtherApps(true);
    runtime.runUntilIdle();

    EXPECT_EQ(NSRunningApplication::currentApplication(), nullptr);
    EXPECT_FALSE(app.isActive());
    EXPECT_TRUE(log.empty());
}

TEST_F(NSApplicationTest, AboutPanelShowsTheOptionsAndIsRecorded) {
    auto& app = NSApplication::shared();
    const NSAboutPanelOptions options{
        {std::string(NSAboutPanelOptionApplicationVersion), std::string("2.0")},
        {std::string(NSAboutPanelOptionVersion), std::string("41")},
        {std::string(NSAboutPanelOptionApplicationIcon), 7},  // not an image: ignored
    };

    app.orderFrontStandardAboutPanelWithOptions(options);

    const auto shown = world.application().aboutPanels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].applicationName, "Vistrel 2");  // the process's name
    EXPECT_EQ(shown[0].version, "Version 2.0 (41)");
    EXPECT_FALSE(shown[0].hasIcon);
    const auto panel = app.aboutPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(panel->windowNumber(), 0);
    platform::ui::Inspector inspector(panel->contentView()->host());
    ASSERT_TRUE(inspector.find("about.name"));
    EXPECT_EQ(inspector.find("about.version")->text(), "Version 2.0 (41)");

    // Closed and shown again: the same panel comes back.
    panel->close();
    app.orderFrontStandardAboutPanelWithOptions({});
    EXPECT_EQ(app.aboutPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(world.application().aboutPanels().back().version, "Version 2.0 (1)")
        << "without options, the main bundle's versions";
}

TEST_F(NSApplicationTest, TheAboutPanelsIconIsScaledIntoItsPlace) {
    // A 128-point icon of 256 pixels a side, as the bundle's application icon is.
    const NSAboutPanelOptions options{{std::string(NSAboutPanelOptionApplicationIcon),
                                       cf::Image::filled(256, 256, {0, 0, 255, 255})}};
    NSApplication::shared().orderFrontStandardAboutPanelWithOptions(options);

    auto& host = NSApplication::shared().aboutPanel()->contentView()->host();
    const auto icon = platform::ui::Inspector(host).find("about.icon");
    ASSERT_TRUE(icon);
    const auto frame = icon->frame();
    const auto picture = host.render(1);
    ASSERT_TRUE(picture);
    const auto red = [&](double x, double y) {
        const auto p = picture->pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
        return p.r > 200 && p.g < 50 && p.b < 50;
    };
    const double midX = frame.origin.x + frame.size.width / 2;
    EXPECT_TRUE(red(midX, frame.origin.y + frame.size.height / 2));
    EXPECT_FALSE(red(midX, frame.origin.y + frame.size.height + 4)) << "nothing below its place";
    EXPECT_FALSE(red(frame.origin.x - 4, frame.origin.y + frame.size.height / 2));
}

// The process outlives its machines: on each machine installed after the last one went, the
// shared application is that machine's own, shows an about panel there, launches anew and
// terminates there.
TEST(NSApplicationMachinesTest, EachMachineInTurnHasItsOwnRunAndAboutPanel) {
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        // On the heap, as a fixture's machine is: a call into a gone machine is then caught,
        // where on the stack it would land in the next one, made at the same address.
        const auto machine = std::make_unique<sim::World>();
        sim::World& world = *machine;
        sim::Installation installed{world, sim::InstallTime::deterministic};
        auto& app = NSApplication::shared();
        world.setOwnApplication(world.launchApp({.name = "Vistrel 2"}));
        std::vector<std::string> log;
        const auto delegate = std::make_shared<RecordingDelegate>(log);
        app.setDelegate(delegate);
        EXPECT_EQ(app.aboutPanel(), nullptr) << "none shown on this machine yet";

        app.orderFrontStandardAboutPanelWithOptions({});

        EXPECT_EQ(world.application().aboutPanels().size(), 1u);
        const auto panel = app.aboutPanel();
        ASSERT_NE(panel, nullptr);
        const auto own = world.windowServer().ownWindows()->window(
            static_cast<platform::cg::CGWindowID>(panel->windowNumber()));
        ASSERT_TRUE(own) << "the panel is a window of this machine";
        EXPECT_TRUE(own->state.visible);

        world.application().setPersonAtTheMachine([&] { app.terminate(); });
        app.run();

        EXPECT_EQ(log, (std::vector<std::string>{"didFinishLaunching", "willTerminate"}));
        EXPECT_EQ(world.application().terminations(), 1);
    }
}

}  // namespace
}  // namespace platform::appkit
