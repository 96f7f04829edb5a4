// The fixture of the window-services tests: the simulated desktop of DesktopFixture, the
// library records its windows would be stored as, a main-thread runner for the lists'
// coroutines, and the journal rendered as short lines.
#pragma once

#include <string>
#include <vector>

#include "platform/ax/AXUIElement.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/JournalLines.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace testsupport {

class StageFixture : public DesktopFixture {
  protected:
    // The record the library would store for the window as it stands now.
    vexilo::CapturedWindow recordOf(platform::cg::CGWindowID id) const {
        const sim::WindowState w = *world.window(id);
        return vexilo::CapturedWindow({
            .id = id,
            .title = w.title,
            .ownerPID = w.pid,
            .bounds = w.frame,
            .isMinimized = w.minimized,
            .isVisible = true,
            .axElement = world.windowElement(id),
            .appAxElement = platform::ax::AXUIElementCreateApplication(w.pid),
            .closeButton = world.closeButtonElement(id),
            .subrole = w.subrole,
        });
    }

    // Runs the task on the main queue until it finished (at most a minute of virtual time).
    template <class T>
    T onMain(platform::runtime::Task<T> task) {
        auto handle = platform::runtime::spawn(platform::runtime::mainQueue(), std::move(task));
        EXPECT_TRUE(runtime.runUntil([&] { return handle.isFinished(); }, std::chrono::minutes(1)));
        return *handle.result();
    }

    std::vector<std::string> calls() const { return journalLines(world); }

    // How many journal entries have this call.
    int count(std::string_view call) const {
        int n = 0;
        for (const auto& e : world.journal()) n += e.call == call;
        return n;
    }
};

}  // namespace testsupport
