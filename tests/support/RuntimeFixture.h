// The fixtures of tests that need the runtime and no simulated desktop: the deterministic
// runtime (every queue a lane of one scheduler on virtual time, run by the test thread), with
// the virtual time since the test began; and the threaded runtime, on real threads and the real
// clock. Each runtime is the fixture's first member, so it outlives whatever a test posts to it.
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/ThreadedRuntime.h"

namespace testsupport {

class DeterministicRuntimeFixture : public ::testing::Test {
  protected:
    platform::runtime::Duration elapsed() const { return runtime.now() - start; }

    platform::runtime::DeterministicRuntime runtime;
    const platform::runtime::Instant start = runtime.now();
};

class ThreadedRuntimeFixture : public ::testing::Test {
  protected:
    platform::runtime::ThreadedRuntime runtime;
};

}  // namespace testsupport
