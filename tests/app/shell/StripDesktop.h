// A small desktop for the tests that go from the launch to the hover panel: Safari in front with
// a window, and Mail with a window waiting in the Stage Manager strip.
#pragma once

#include <sys/types.h>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "sim/World.h"

namespace testsupport {

struct StripDesktop {
    explicit StripDesktop(sim::World& world)
        : safari(world.launchApp({.name = "Safari", .bundleID = "com.example.safari"})),
          mail(world.launchApp({.name = "Mail", .bundleID = "com.example.mail"})),
          page(world.openWindow(
              safari, {.title = "Page", .frame = platform::cg::CGRectMake(400, 100, 900, 700)})),
          inbox(world.openWindow(
              mail, {.title = "Inbox", .frame = platform::cg::CGRectMake(320, 120, 800, 600)})) {
        world.setStageManagerEnabled(true);
        world.activate(safari);
    }

    pid_t safari;
    pid_t mail;
    platform::cg::CGWindowID page;
    platform::cg::CGWindowID inbox;
};

}  // namespace testsupport
