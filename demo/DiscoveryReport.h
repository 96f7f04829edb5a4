// The library finding and acting on windows: every window of every running application through
// the library's discovery, merged into its store and printed as records; then a minimised window
// of a hidden application is brought to the front and another window is closed through the
// record's operations, and the desktop is discovered again to show the result.
#pragma once

#include <string>

#include "platform/runtime/Task.h"

namespace demo {

platform::runtime::Task<std::string> discoveryReport(bool realtime = false);

}  // namespace demo
