// The fixture of the library's tests: the deterministic runtime (virtual time, every queue a lane
// of one scheduler) and a simulated desktop whose platform backends are installed for the test.
// The runtime comes first so that it outlives everything that posts to it.
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace testsupport {

class DesktopFixture : public ::testing::Test {
  protected:
    ~DesktopFixture() override { installed.uninstall(); }

    // The virtual time that `call` took.
    template <class F>
    platform::runtime::Duration timeOf(F&& call) {
        const auto start = runtime.now();
        call();
        return runtime.now() - start;
    }

    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    sim::InstallGuard installed = world.install();
};

}  // namespace testsupport
