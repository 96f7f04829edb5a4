// The fixture of the hover pipeline's tests: a simulated desktop (one 1512 by 982 display) with
// Stage Manager on, a frontmost application on stage and two applications off stage, whose
// tiles lie along the left edge; settings over a user-defaults file of the test's own; and a
// started pointer monitor whose callbacks append to `reports`, with a preview panel the test
// may place.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/stage/StageMouseMonitor.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/Centre.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/DesktopFixture.h"

namespace vistrel::testing {

using platform::cg::CGPoint;
using platform::cg::CGRect;
using platform::cg::CGWindowID;
using namespace std::chrono_literals;

class HoverFixture : public testsupport::DesktopFixture {
  protected:
    HoverFixture() {
        world.stageManager().setEnabled(true);
        world.activate(safari);
        monitor->onStageGroupHovered = [this](const std::optional<StageMouseMonitor::Group>& g) {
            reports.push_back("hovered " + (g ? StageMouseMonitor::groupKey(*g) : "nothing") +
                              at());
        };
        monitor->onHoverEnded = [this] { reports.push_back("ended" + at()); };
        monitor->onPermissionError = [this] { reports.push_back("permission error" + at()); };
        monitor->isMouseOverPanel = [this](CGPoint p) {
            return panel && platform::cg::CGRectContainsPoint(*panel, p);
        };
    }

    // " @<milliseconds since the fixture began>".
    std::string at() const { return " @" + std::to_string((runtime.now() - start) / 1ms); }

    sim::StageTile tile(pid_t application) {
        for (auto& t : world.stageManager().tiles()) {
            if (t.application == application) return t;
        }
        ADD_FAILURE() << "no tile for " << application;
        return {};
    }
    // Moves the pointer and lets the main queue and the workers run what is due now.
    void moveTo(CGPoint p) {
        world.input().movePointer(p);
        runtime.runUntilIdle();
    }
    int hitTests() const {
        int n = 0;
        for (const auto& e : world.journal()) n += e.call == "AXUIElementCopyElementAtPosition";
        return n;
    }

    const platform::runtime::Instant start = runtime.now();
    platform::foundation::NSUserDefaults defaults{config.defaultsFile()};
    AppSettings settings{defaults};
    pid_t safari = world.launchApp({.name = "Safari", .bundleID = "com.example.safari"});
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    CGWindowID page = world.openWindow(
        safari, {.title = "Page", .frame = platform::cg::CGRectMake(300, 100, 900, 700)});
    CGWindowID inbox = world.openWindow(
        mail, {.title = "Inbox", .frame = platform::cg::CGRectMake(320, 120, 800, 600)});
    CGWindowID drafts = world.openWindow(
        mail, {.title = "Drafts", .frame = platform::cg::CGRectMake(340, 140, 800, 600)});
    CGWindowID note = world.openWindow(
        notes, {.title = "Note", .frame = platform::cg::CGRectMake(360, 160, 600, 500)});
    std::shared_ptr<StageMouseMonitor> monitor = StageMouseMonitor::create(settings);
    std::optional<CGRect> panel;  // where the preview panel lies, if anywhere
    std::vector<std::string> reports;
};

}  // namespace vistrel::testing
