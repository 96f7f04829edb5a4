// The fixtures of tests that run the system on a simulated desktop: a configuration directory of
// the test's own, a World and one installation of its backends with the time the test runs in.
// The directory comes first, so that the machine's process context reads it as the place of the
// standard user defaults; the World next, so that it outlives the runtime and everything that
// posts to it.
//   DesktopFixture            the deterministic runtime (virtual time, every queue a lane of one
//                             scheduler)
//   ThreadedDesktopFixture    real threads and the real clock; the threads stop before the
//                             backends are taken out and the World goes
//   ManualClockDesktopFixture a manual clock and no runtime, for the stand-ins and the machine
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"

namespace testsupport {

class DesktopFixture : public ::testing::Test {
  protected:
    // The virtual time that `call` took.
    template <class F>
    platform::runtime::Duration timeOf(F&& call) {
        const auto start = runtime.now();
        call();
        return runtime.now() - start;
    }

    ConfigDirectory config;
    sim::World world;
    sim::Installation installed{world, sim::InstallTime::deterministic};
    platform::runtime::DeterministicRuntime& runtime = installed.deterministicRuntime();
};

class ThreadedDesktopFixture : public ::testing::Test {
  protected:
    // `workers`: the threads of the runtime's shared executor (0: its default).
    explicit ThreadedDesktopFixture(unsigned workers = 0)
        : installed{world, sim::InstallTime::threaded, workers} {}

    ConfigDirectory config;
    sim::World world;
    sim::Installation installed;
    platform::runtime::ThreadedRuntime& runtime = installed.threadedRuntime();
};

class ManualClockDesktopFixture : public ::testing::Test {
  protected:
    // The virtual time that `call` took.
    template <class F>
    platform::runtime::Duration timeOf(F&& call) {
        const auto start = clock->now();
        call();
        return clock->now() - start;
    }

    ConfigDirectory config;
    sim::World world;
    sim::Installation installed{world, sim::InstallTime::manualClock};
    platform::runtime::ManualClock* clock = &installed.manualClock();
};

}  // namespace testsupport
