// The notification-centre process ("com.apple.notificationcenterui", accessory) and its
// banners: a banner is a window of that process, so showing and dismissing one announce
// "AXWindowCreated" and "AXUIElementDestroyed" like any window.
//
// Not simulated: banners going by themselves after a while, their buttons, and the
// notification list.
#pragma once

#include <sys/types.h>

#include <string>

#include "sim/Records.h"

namespace sim {

class Kernel;

class NotificationCenter {
  public:
    explicit NotificationCenter(Kernel& kernel) : kernel_(kernel) {}
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process, launched when it does not run yet.
    pid_t launch();
    // A banner with `text` at the top right (the process launched when needed).
    CGWindowID showBanner(std::string text);
    void dismissBanner(CGWindowID banner);

  private:
    Kernel& kernel_;
};

}  // namespace sim
