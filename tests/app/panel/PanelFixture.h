// The fixture of the preview panel's tests: the simulated desktop with two applications, the
// settings over a user-defaults file of the test's own, and the records the window lists would
// give for the machine's windows. The cards reach the process's thumbnail generator (over the
// library's facade) and its frame cache, as they do in the application.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "app/shell/AppSettings.h"
#include "app/stage/ThumbnailGenerator.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/cg/CGGeometry.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/app/stage/FrameImages.h"
#include "tests/app/stage/StageFixture.h"
#include "tests/support/ConfigDirectory.h"

namespace testsupport {

// What a window record says beyond the machine's window.
struct RecordFields {
    bool isActive = false;
    bool isOnAnotherSpace = false;
    std::optional<platform::cg::CGRect> frame{};  // the record's, when not the machine's
};

class PanelFixture : public StageFixture {
  protected:
    // The window's record as the window lists would build it now.
    vistrel::WindowInfo info(platform::cg::CGWindowID id, RecordFields r = {}) const {
        const sim::WindowState w = *world.window(id);
        return vistrel::WindowInfo({.id = id,
                                    .title = w.title.value_or(""),
                                    .frame = r.frame.value_or(w.frame),
                                    .isMinimized = w.minimized,
                                    .isOnAnotherSpace = r.isOnAnotherSpace,
                                    .isActive = r.isActive,
                                    .pid = w.pid,
                                    .capturedWindow = recordOf(id)});
    }
    static platform::appkit::NSRunningApplicationRef application(pid_t pid) {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    }
    static vistrel::FullSizeFrameCache& frameCache() {
        return vistrel::ThumbnailGenerator::shared()->frameCache();
    }
    // Stores a frame of `logical` points for the window, as a good capture on stage would.
    static void storeFrame(pid_t pid, platform::cg::CGWindowID id, platform::cg::CGSize logical) {
        ASSERT_TRUE(frameCache().storeFrame(framedImage(400, 400), {pid, id}, logical));
    }
    // Turns Stage Manager on or off and lets its 2-second cache expire.
    void setStageManager(bool on) {
        world.stageManager().setEnabled(on);
        runtime.advance(std::chrono::milliseconds(2100));
    }

    platform::foundation::NSUserDefaults defaults{config.defaultsFile()};
    vistrel::AppSettings settings{defaults};
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
};

}  // namespace testsupport
