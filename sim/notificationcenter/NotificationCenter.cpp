/*
 * Finds or starts the notification-centre process and opens its banners as ordinary windows of
 * that process through the kernel.
 */
#include "sim/notificationcenter/NotificationCenter.h"

#include <string_view>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "sim/Kernel.h"

namespace sim {

namespace {

constexpr std::string_view kNotificationCenterBundle = "com.apple.notificationcenterui";

}  // namespace

pid_t NotificationCenter::launch() {
    {
        auto lock = kernel_.lock();
        // The first process in launch order with this bundle is reused. The lock is released at
        // the end of the block, before launchApp, which otherwise starts an accessory process.
        for (pid_t pid : kernel_.launchOrderLocked()) {
            if (kernel_.processLocked(pid)->bundleID == kNotificationCenterBundle) return pid;
        }
    }
    AppDescription request;
    request.name = "Notification Center";
    request.bundleID = std::string(kNotificationCenterBundle);
    request.policy = platform::appkit::NSApplicationActivationPolicyAccessory;
    return kernel_.launchApp(request);
}

CGWindowID NotificationCenter::showBanner(std::string text) {
    const pid_t pid = launch();
    WindowDescription banner;
    banner.title = std::move(text);
    // A fixed 340 by 80 dialog with no title-bar buttons.
    banner.frame = platform::cg::CGRectMake(1080, 40, 340, 80);
    banner.subrole = std::string(platform::ax::kAXDialogSubrole);
    banner.closeButton = banner.minimizeButton = banner.zoomButton = false;
    return kernel_.openWindow(pid, banner);
}

void NotificationCenter::dismissBanner(CGWindowID banner) { kernel_.closeWindow(banner); }

}  // namespace sim
