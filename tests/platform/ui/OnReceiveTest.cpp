// The modifier that receives the default centre's notifications while its view is on screen:
// nothing before the view appears, each post while it shows, nothing once it has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationPublisher.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/OnReceive.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {
namespace {

namespace foundation = platform::foundation;

class OnReceiveTest : public ::testing::Test {
  protected:
    void post() { centre.postNotificationName("Ping", nullptr); }
    View receiving(std::string label) {
        return onReceive<foundation::NSNotification>(
            verbatim("shown"), foundation::publisher(centre, "Ping"),
            [this, label](const foundation::NSNotification& n) {
                received.push_back(label + " " + n.name());
            });
    }

    platform::runtime::DeterministicRuntime runtime;
    foundation::NSNotificationCenter& centre = foundation::NSNotificationCenter::defaultCenter();
    std::vector<std::string> received;
};

TEST_F(OnReceiveTest, NotificationsArriveOnlyWhileTheViewIsOnScreen) {
    const std::size_t before = centre.observerCount();
    View shown = receiving("first");  // built, not yet in a host: not subscribed
    post();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(centre.observerCount(), before);

    ViewHost host(vStack(0, HorizontalAlignment::center, {shown}));
    host.rebuildIfNeeded();
    post();
    EXPECT_EQ(received, std::vector<std::string>{"first Ping"});
    EXPECT_EQ(centre.observerCount(), before + 1);

    // A rebuild keeps the one subscription and uses the latest action.
    host.setRoot(vStack(0, HorizontalAlignment::center, {receiving("second")}));
    host.rebuildIfNeeded();
    post();
    EXPECT_EQ(received.back(), "second Ping");
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(centre.observerCount(), before + 1);

    // Gone from the tree: nothing more, and the centre's registration is removed.
    host.setRoot(vStack(0, HorizontalAlignment::center, {verbatim("other")}));
    host.rebuildIfNeeded();
    post();
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(centre.observerCount(), before);
}

}  // namespace
}  // namespace platform::ui
