// The pointer sweep down a full strip, shared by its test and its benchmark: the crowded stage
// (tests/support/CrowdedStage.h) at 50 applications of 10 windows, the library's first scan done
// and the hover road started as the application starts it. sweep() moves the pointer every 8 ms
// from the first tile's centre to the tenth's in 0.9 virtual seconds (so each tile is under the
// pointer for less than the 0.1-second hover interval), then rests it on the tenth; it notes the
// application of every show and each capture of a window the machine made, the library's
// preview refreshes counted apart from the thumbnail generator's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "platform/cg/Centre.h"
#include "tests/support/CrowdedStage.h"
#include "vexilo/tracking/Vexilo.h"

namespace testsupport {

class PointerSweep : public CrowdedStage {
  public:
    static constexpr std::chrono::milliseconds kStep{8}, kCrossing{900};

    PointerSweep() {
        vexilo::Vexilo::shared()->start();
        runtime.advance(std::chrono::seconds(2));  // the first scan
        startHoverRoad();
    }

    // The sweep, then a rest of `rest` on the tenth tile.
    void sweep(std::chrono::nanoseconds rest) {
        const std::size_t journalBefore = world.journal().size();
        auto previews = vexilo::Vexilo::shared()->events().subscribe([this](const auto& event) {
            if (const auto* p = std::get_if<vexilo::PreviewCaptured>(&event)) {
                ++libraryCaptures[p->id];
            }
        });
        const platform::cg::CGPoint from = centre(tiles.front().frame),
                                    to = centre(tiles.back().frame);
        const auto steps = static_cast<int>(kCrossing / kStep);
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            person.rest({from.x, from.y + (to.y - from.y) * t}, kStep);
            noteShow();
        }
        const auto end = runtime.now() + rest;
        while (runtime.now() < end) {
            runtime.advance(kStep);
            noteShow();
        }
        runtime.runUntilIdle();
        const sim::Journal journal = world.journal();
        for (std::size_t i = journalBefore; i < journal.size(); ++i) {
            const auto& entry = journal[i];
            const bool capture =
                entry.call == "CGWindowListCreateImage" || entry.call == "CGSHWCaptureWindowList";
            if (capture && entry.window) ++generatorCaptures[*entry.window];
        }
        for (const auto& [window, captures] : libraryCaptures) {
            generatorCaptures[window] -= captures;
            if (generatorCaptures[window] == 0) generatorCaptures.erase(window);
        }
    }

    // The applications shown, one entry each time the panel's application changed to one.
    std::vector<pid_t> shows;
    // Window captures made during the sweep, by window: the library's preview refreshes (told
    // by its events) and the rest, the thumbnail generator's.
    std::map<platform::cg::CGWindowID, int> libraryCaptures, generatorCaptures;

  private:
    void noteShow() {
        const auto app = road.controller->currentApp();
        const pid_t pid = app ? app->processIdentifier() : 0;
        if (pid != 0 && pid != shown_) shows.push_back(pid);
        shown_ = pid;
    }
    pid_t shown_ = 0;
};

}  // namespace testsupport
