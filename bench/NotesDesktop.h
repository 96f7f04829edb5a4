// The machine of the preview panel's benchmarks: a configuration directory of their own, the
// deterministic runtime, a World with its backends installed, the application's settings over a
// user-defaults file in that directory, and Notes running. openWindow() opens a window of Notes
// and gives the record the window lists would give for it, so that every benchmark shows the
// panel the same records.
#pragma once

#include <sys/types.h>

#include <string>

#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/cg/CGGeometry.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"

namespace bench {

struct NotesDesktop {
    // A window of Notes to open.
    struct Window {
        std::string title;
        platform::cg::CGRect frame;
        bool isActive = false;  // the record's
    };

    // Opens the window; its record as the window lists would build it now.
    vistrel::WindowInfo openWindow(const Window& w) {
        const auto id = world.openWindow(notes, {.title = w.title, .frame = w.frame});
        return vistrel::WindowInfo({.id = id,
                                    .title = *world.window(id)->title,
                                    .frame = world.window(id)->frame,
                                    .isActive = w.isActive,
                                    .pid = notes});
    }
    platform::appkit::NSRunningApplicationRef application() const {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
            notes);
    }

    testsupport::ConfigDirectory config;  // before the machine, whose context reads it
    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    platform::foundation::NSUserDefaults defaults{config.defaultsFile()};
    vistrel::AppSettings settings{defaults};
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
};

}  // namespace bench
