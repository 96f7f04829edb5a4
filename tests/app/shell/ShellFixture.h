// The fixture of the shell's tests: the simulated desktop in virtual time, the application's
// permissions model, the application's activation and termination recorded instead of
// performed, and the machine's journal of grant checks and opened addresses.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ApplicationCalls.h"
#include "app/shell/PermissionsManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/JournalLines.h"

namespace testsupport {

class ShellFixture : public DesktopFixture {
  protected:
    ShellFixture() {
        vistrel::installApplicationCalls(
            {[this] { events.push_back("activate"); }, [this] { events.push_back("terminate"); }});
    }
    ~ShellFixture() override { vistrel::installApplicationCalls({}); }

    // The application became active, as the application object announces it; what it starts
    // runs before this returns.
    void postActivation() {
        platform::foundation::NSNotificationCenter::defaultCenter().postNotificationName(
            std::string(vistrel::NSApplicationDidBecomeActiveNotification), nullptr);
        runtime.runUntilIdle();
    }

    // How many journal lines start with `prefix`.
    long journalCount(const std::string& prefix) const {
        const auto lines = journalLines(world);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    long trustChecks() const { return journalCount("ax AXIsProcessTrusted"); }
    long preflights() const { return journalCount("cg CGPreflightScreenCaptureAccess"); }
    long probes() const { return journalCount("sck getShareableContent"); }

    std::shared_ptr<vistrel::PermissionsManager> permissions =
        std::make_shared<vistrel::PermissionsManager>();
    // "activate" and "terminate", in the order the shell asked for them (tests add their own
    // lines to show the order of other calls around them).
    std::vector<std::string> events;
};

}  // namespace testsupport
