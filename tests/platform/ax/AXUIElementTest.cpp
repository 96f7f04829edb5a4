/*
 * Tests the accessibility element layer against a simulated world. Without a backend, every
 * service call returns kAXErrorAPIDisabled, while creating an application element and setting a
 * time-out still work locally. With the fixture's app and two windows, bad arguments return
 * kAXErrorIllegalArgument before anything reaches the world's journal. Separately made handles for
 * one window hash and compare as one key. A hung app shows the time-out order: the handle's own
 * value, then the system-wide one, then six seconds. The file also checks that installing a
 * backend again resets the system-wide time-out, and that an AXValue reads back only its own kind
 * and treats NaN coordinates as equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/ax/AX.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/Backend.h"
#include "platform/cf/CF.h"
#include "tests/sim/SimFixture.h"

namespace {

using namespace platform::ax;
namespace cf = platform::cf;
using namespace std::chrono_literals;

TEST(AXUIElement, WithoutABackendEveryServiceCallAnswersAPIDisabled) {
    installBackend(nullptr);
    AXUIElementRef app = AXUIElementCreateApplication(42);
    ASSERT_NE(app, nullptr);  // made locally, without the service
    EXPECT_EQ(app->pid(), 42);

    cf::TypeRef value = cf::makeString("stale");
    EXPECT_EQ(AXUIElementCopyAttributeValue(app, kAXRoleAttribute, &value), kAXErrorAPIDisabled);
    // On failure the copy replaces the caller's stale value with null.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(AXUIElementSetAttributeValue(app, kAXHiddenAttribute, cf::booleanTrue()),
              kAXErrorAPIDisabled);
    EXPECT_EQ(AXUIElementPerformAction(app, kAXRaiseAction), kAXErrorAPIDisabled);
    // Unlike the copy, the pid and window lookups leave their out-parameters as the caller set
    // them when they fail, so -1 and 7 survive.
    pid_t pid = -1;
    EXPECT_EQ(AXUIElementGetPid(app, &pid), kAXErrorAPIDisabled);
    EXPECT_EQ(pid, -1);
    platform::cg::CGWindowID window = 7;
    EXPECT_EQ(_AXUIElementGetWindow(app, &window), kAXErrorAPIDisabled);
    EXPECT_EQ(window, 7u);

    AXObserverRef observer = nullptr;
    EXPECT_EQ(AXObserverCreate(
                  42, [](auto&&...) {}, &observer),
              kAXErrorAPIDisabled);
    EXPECT_EQ(observer, nullptr);
    // The time-out is the caller's own setting and needs no service.
    EXPECT_EQ(AXUIElementSetMessagingTimeout(app, 1.0f), kAXErrorSuccess);
}

class AXUIElementWithWorld : public sim::testing::SimFixture {
  protected:
    // Fields initialise in declaration order, so the app is launched before its two windows are
    // opened on its pid.
    pid_t pid = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    platform::cg::CGWindowID inbox = world.openWindow(pid, {.title = "Inbox"});
    platform::cg::CGWindowID draft = world.openWindow(pid, {.title = "Draft"});
};

TEST_F(AXUIElementWithWorld, IllegalArgumentsAnswerIllegalArgumentBeforeTheServiceIsAsked) {
    AXUIElementRef element = world.windowElement(inbox);
    cf::TypeRef value;
    pid_t pid = 0;
    platform::cg::CGWindowID window = 0;
    AXObserverRef observer;
    // A working observer is needed so that the add-notification case below fails on its null
    // element and not on the observer.
    ASSERT_EQ(AXObserverCreate(
                  this->pid, [](auto&&...) {}, &observer),
              kAXErrorSuccess);
    // Clears what the setup recorded, so the final check sees only what the cases below sent.
    world.clearJournal();

    struct Case {
        const char* name;
        AXError result;
    };
    // Every call runs while the array is built, so all results exist before any is checked.
    const Case cases[] = {
        {"copy with null element",
         AXUIElementCopyAttributeValue(nullptr, kAXRoleAttribute, &value)},
        {"copy with null out", AXUIElementCopyAttributeValue(element, kAXRoleAttribute, nullptr)},
        {"copy with empty name", AXUIElementCopyAttributeValue(element, "", &value)},
        {"set with null value", AXUIElementSetAttributeValue(element, kAXMainAttribute, nullptr)},
        {"action with empty name", AXUIElementPerformAction(element, "")},
        {"pid with null out", AXUIElementGetPid(element, nullptr)},
        {"window with null element", _AXUIElementGetWindow(nullptr, &window)},
        {"pid with null element", AXUIElementGetPid(nullptr, &pid)},
        {"notification on null element",
         AXObserverAddNotification(observer, nullptr, kAXWindowMovedNotification, nullptr)},
        {"observer without callback", AXObserverCreate(this->pid, nullptr, &observer)},
        {"negative time-out", AXUIElementSetMessagingTimeout(element, -1.0f)},
        {"NaN time-out",
         AXUIElementSetMessagingTimeout(element, std::numeric_limits<float>::quiet_NaN())},
        {"infinite time-out",
         AXUIElementSetMessagingTimeout(element, std::numeric_limits<float>::infinity())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, kAXErrorIllegalArgument);
    }
    // An empty journal shows that none of the rejected calls reached the simulated service.
    EXPECT_TRUE(world.journal().empty());
}

TEST_F(AXUIElementWithWorld, SeparatelyObtainedHandlesOfOneWindowAreOneKey) {
    cf::TypeRef windows;
    ASSERT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), kAXWindowsAttribute,
                                            &windows),
              kAXErrorSuccess);
    auto listed = cf::arrayOf<AXUIElement>(windows);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);

    // Hashing and equality go through cf::Hash and cf::Equal, so distinct objects with the same
    // process and object id collapse into one entry. The set ends with two entries, not four.
    std::unordered_set<cf::TypeRef, cf::Hash, cf::Equal> set;
    for (const auto& w : *listed) set.insert(w);
    set.insert(world.windowElement(inbox));  // a fresh handle, another object
    set.insert(world.windowElement(draft));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(world.windowElement(inbox)));

    // Each windowElement call makes a new object, so the pointers differ even though CFEqual
    // treats the two handles as one.
    EXPECT_NE(world.windowElement(inbox).get(), world.windowElement(inbox).get());
    EXPECT_TRUE(cf::CFEqual(AXUIElementCreateApplication(pid), AXUIElementCreateApplication(pid)));
    EXPECT_FALSE(
        cf::CFEqual(AXUIElementCreateApplication(pid), AXUIElementCreateApplication(pid + 1)));
    // The same object id in another process is another object.
    EXPECT_FALSE(cf::CFEqual(world.windowElement(inbox),
                             AXUIElement::make(pid + 1, world.windowElement(inbox)->objectID())));
}

TEST_F(AXUIElementWithWorld,
       ATimeOutOnTheElementOverridesTheSystemWideOneWhichOverridesSixSeconds) {
    // A hung app makes every read wait out the whole time-out in force, so the measured cost
    // equals that time-out.
    world.hang(pid);
    AXUIElementRef system = AXUIElementCreateSystemWide();
    AXUIElementRef own = world.windowElement(inbox);
    AXUIElementRef other = world.windowElement(inbox);  // another handle, same window
    auto costOfRead = [&](const AXUIElementRef& element) {
        return timeOf([&] {
            cf::TypeRef value;
            EXPECT_EQ(AXUIElementCopyAttributeValue(element, kAXTitleAttribute, &value),
                      kAXErrorCannotComplete);
        });
    };

    // With no time-out set on the handle or system-wide, the read waits the six-second default.
    EXPECT_EQ(costOfRead(own), 6s);
    ASSERT_EQ(AXUIElementSetMessagingTimeout(system, 2.0f), kAXErrorSuccess);
    EXPECT_EQ(costOfRead(own), 2s);
    ASSERT_EQ(AXUIElementSetMessagingTimeout(own, 0.5f), kAXErrorSuccess);
    EXPECT_EQ(costOfRead(own), 500ms);
    // Another handle to the same window does not see the 0.5 s, so it falls back to the
    // system-wide 2 s.
    EXPECT_EQ(costOfRead(other), 2s);  // the time-out belongs to the handle
    ASSERT_EQ(AXUIElementSetMessagingTimeout(own, 0.0f), kAXErrorSuccess);  // removes it
    EXPECT_EQ(costOfRead(own), 2s);
    // Zero on the system-wide element removes that setting too, restoring the default.
    ASSERT_EQ(AXUIElementSetMessagingTimeout(system, 0.0f), kAXErrorSuccess);
    EXPECT_EQ(costOfRead(own), 6s);
}

TEST_F(AXUIElementWithWorld, InstallingABackendClearsTheSystemWideTimeOut) {
    ASSERT_EQ(AXUIElementSetMessagingTimeout(AXUIElementCreateSystemWide(), 1.0f), kAXErrorSuccess);
    EXPECT_EQ(messagingTimeoutFor(*world.windowElement(inbox)), 1s);
    // The new installation must drop the earlier one-second setting, so the window falls back to
    // kAXDefaultMessagingTimeout.
    const sim::Installation again = world.install();
    EXPECT_EQ(messagingTimeoutFor(*world.windowElement(inbox)), kAXDefaultMessagingTimeout);
}

TEST(AXValue, GetValueAnswersOnlyForTheKindTheValueHolds) {
    const platform::cg::CGPoint point{10, 20};
    const platform::cg::CGSize size{300, 200};
    AXValueRef p = AXValueCreate(kAXValueCGPointType, &point);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(AXValueGetType(p), kAXValueCGPointType);
    EXPECT_EQ(cf::CFGetTypeID(p), AXValueGetTypeID());

    platform::cg::CGPoint outPoint{-1, -1};
    EXPECT_TRUE(AXValueGetValue(p, kAXValueCGPointType, &outPoint));
    EXPECT_EQ(outPoint, point);
    platform::cg::CGSize outSize{-1, -1};
    EXPECT_FALSE(AXValueGetValue(p, kAXValueCGSizeType, &outSize));  // a point is no size
    // A null out-pointer makes the read fail even when the kind matches.
    EXPECT_FALSE(
        AXValueGetValue(p, kAXValueCGPointType, static_cast<platform::cg::CGPoint*>(nullptr)));
    // The failed size read left outSize as the caller set it.
    EXPECT_EQ(outSize, (platform::cg::CGSize{-1, -1}));
    EXPECT_FALSE(AXValueGetValue(nullptr, kAXValueCGPointType, &outPoint));

    EXPECT_EQ(AXValueCreate(kAXValueCGPointType, &size), nullptr);  // kind and payload disagree
    // A null value reports kAXValueIllegalType instead of a real kind.
    EXPECT_EQ(AXValueGetType(nullptr), kAXValueIllegalType);
}

TEST(AXValue, EqualValuesAreCFEqualAndHashAlikeNaNIncluded) {
    // NaN never equals itself under ==, so this checks that AXValue equality and hashing still
    // treat two points with NaN x as the same value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const platform::cg::CGPoint a{nan, 1}, b{nan, 1}, c{0, 1};
    const platform::cg::CGSize s{0, 1};
    AXValueRef va = AXValueCreate(kAXValueCGPointType, &a);
    AXValueRef vb = AXValueCreate(kAXValueCGPointType, &b);
    EXPECT_TRUE(cf::CFEqual(va, vb));
    EXPECT_EQ(cf::CFHash(va), cf::CFHash(vb));
    EXPECT_FALSE(cf::CFEqual(va, AXValueCreate(kAXValueCGPointType, &c)));
    // Same numbers, another kind.
    EXPECT_FALSE(
        cf::CFEqual(AXValueCreate(kAXValueCGPointType, &c), AXValueCreate(kAXValueCGSizeType, &s)));
}

}  // namespace
