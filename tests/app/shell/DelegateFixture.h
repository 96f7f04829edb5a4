// The fixture of the tests of the application delegate: the shell's fixture with the
// application's own process and the Finder running, a delegate installed as the shared
// application's, its launch with or without the Accessibility grant, and a person at the
// machine. The delegate's termination steps run at the end.
#pragma once

#include <sys/types.h>

#include <memory>

#include "app/shell/AppDelegate.h"
#include "platform/appkit/NSApplication.h"
#include "sim/input/Person.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/ConfigDirectory.h"

namespace testsupport {

class DelegateFixture : public ShellFixture {
  protected:
    DelegateFixture() {
        world.setOwnApplication(own);
        platform::appkit::NSApplication::shared().setDelegate(delegate);
    }
    ~DelegateFixture() override {
        delegate->applicationWillTerminate();
        runtime.runUntilIdle();
    }

    void launch(bool accessibility) {
        world.permissions().setAccessibilityEnabled(accessibility);
        delegate->applicationDidFinishLaunching();
        runtime.runUntilIdle();
    }

    sim::Person person{world, [this](platform::runtime::Duration d) { runtime.advance(d); }};
    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    std::shared_ptr<vistrel::AppDelegate> delegate = std::make_shared<vistrel::AppDelegate>();
};

}  // namespace testsupport
