// The fixture of the tests of the platform stand-ins and the simulated machine: a World with its
// backends installed and a manual clock as the process's clock (so calls that take time cost
// virtual time), for the test's length.
#pragma once

#include "tests/support/DesktopFixture.h"

namespace sim::testing {

using SimFixture = testsupport::ManualClockDesktopFixture;

}  // namespace sim::testing
