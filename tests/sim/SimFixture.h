// A small fixture for tests of the platform stand-ins and the simulated machine: a manual clock
// installed as the process's clock (so calls that take time cost virtual time), a World, and
// the World's backends installed for the test's length.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/Clock.h"
#include "sim/World.h"

namespace sim::testing {

class SimFixture : public ::testing::Test {
protected:
    SimFixture() { platform::runtime::installClock(clock); }
    ~SimFixture() override {
        installed.uninstall();
        platform::runtime::installClock(nullptr);
    }

    // The virtual time that `call` took.
    template <class F>
    platform::runtime::Duration timeOf(F&& call) {
        const auto start = clock->now();
        call();
        return clock->now() - start;
    }

    std::shared_ptr<platform::runtime::ManualClock> clock =
        std::make_shared<platform::runtime::ManualClock>();
    World world;
    InstallGuard installed = world.install();
};

}  // namespace sim::testing
