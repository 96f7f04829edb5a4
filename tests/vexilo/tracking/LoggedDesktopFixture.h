// The desktop fixture with the library's log captured (tests/support/LogCapture.h).
#pragma once

#include <string>
#include <vector>

#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"

namespace testsupport {

class LoggedDesktopFixture : public DesktopFixture {
  protected:
    // The lines logged since the last call.
    std::vector<std::string> takeLines() { return log.takeLines(); }

    LogCapture log;
};

}  // namespace testsupport
