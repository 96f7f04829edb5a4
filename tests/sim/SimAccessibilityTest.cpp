/*
 * Drives the simulated accessibility backend only through the platform AX calls a real client
 * would make, then checks both the answers and the state of sim::World. The fixture starts each
 * test with one Mail process and an "Inbox" window, and supplies `timeOf` to measure how much
 * virtual time a call takes. The tests cover injected faults and their time-outs, attribute
 * overrides, the element tree and its buttons, setters and actions, observer registrations, the
 * call journal, and the system-wide element. Reads go through small helpers that record a mismatch
 * and carry on, so one wrong answer does not hide the checks after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "sim/accessibility/AccessibilityBackend.h"
#include "tests/sim/SimFixture.h"

namespace {

using namespace platform::ax;
namespace cf = platform::cf;
using platform::cg::CGWindowID;
using namespace std::chrono_literals;

// Members are initialised in declaration order: `pid` must come before `inbox`, which opens its
// window in that process. Both use `world` from the fixture base, which is built first.
class SimAccessibilityTest : public sim::testing::SimFixture {
  protected:
    pid_t pid = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(
        pid, {.title = "Inbox", .frame = platform::cg::CGRectMake(10, 20, 800, 600)});

    // Uses EXPECT rather than ASSERT, so a wrong error code is recorded and the value, possibly
    // null, is still returned to the caller.
    cf::TypeRef read(const AXUIElementRef& element, std::string_view attribute,
                     AXError expected = kAXErrorSuccess) {
        cf::TypeRef value;
        EXPECT_EQ(AXUIElementCopyAttributeValue(element, attribute, &value), expected) << attribute;
        return value;
    }
    std::string readString(const AXUIElementRef& element, std::string_view attribute) {
        auto s = cf::cast<cf::String>(read(element, attribute));
        // A placeholder string makes a missing or wrong-typed value show up as a failed
        // comparison, not a dereference of a null pointer.
        return s ? s->value() : "<not a string>";
    }
    bool readBool(const AXUIElementRef& element, std::string_view attribute) {
        auto b = cf::cast<cf::Boolean>(read(element, attribute));
        EXPECT_TRUE(b) << attribute;
        // The null check lets a missing value read as false after the EXPECT has recorded it.
        return b && b->value();
    }
    // Each call makes a new application element, so tests compare it with CFEqual rather than by
    // pointer.
    AXUIElementRef app() const { return AXUIElementCreateApplication(pid); }
};

// One machine per case: a fault is applied to a fresh Mail with one window, then its title read.
TEST_F(SimAccessibilityTest, EachFaultAnswersItsErrorCodeAfterItsCostInVirtualTime) {
    using Fault = std::function<void(sim::World&, pid_t, CGWindowID)>;
    // `cost` is the virtual time the title read must take. With the default time-out of 6 s, a
    // hung app costs 6 s, a 300 ms latency costs 300 ms, and a 7 s latency is cut off at 6 s.
    struct Case {
        const char* name;
        Fault fault;
        AXError expected;
        platform::runtime::Duration cost;
    };
    const Case cases[] = {
        {"no fault", [](sim::World&, pid_t, CGWindowID) {}, kAXErrorSuccess, 0s},
        {"hung application", [](sim::World& w, pid_t p, CGWindowID) { w.hang(p); },
         kAXErrorCannotComplete, 6s},
        {"slow application", [](sim::World& w, pid_t p, CGWindowID) { w.setLatency(p, 300ms); },
         kAXErrorSuccess, 300ms},
        {"latency beyond the time-out",
         [](sim::World& w, pid_t p, CGWindowID) { w.setLatency(p, 7s); }, kAXErrorCannotComplete,
         6s},
        {"resumed application",
         [](sim::World& w, pid_t p, CGWindowID) {
             w.hang(p);
             w.resume(p);
         },
         kAXErrorSuccess, 0s},
        {"closed window", [](sim::World& w, pid_t, CGWindowID id) { w.closeWindow(id); },
         kAXErrorInvalidUIElement, 0s},
        {"quit application", [](sim::World& w, pid_t p, CGWindowID) { w.quit(p); },
         kAXErrorInvalidUIElement, 0s},
        {"accessibility off",
         [](sim::World& w, pid_t, CGWindowID) { w.permissions().setAccessibilityEnabled(false); },
         kAXErrorAPIDisabled, 0s},
        {"attribute answers an error",
         [](sim::World& w, pid_t, CGWindowID id) {
             w.accessibility().failAttribute(w.windowElement(id), kAXTitleAttribute,
                                             kAXErrorFailure);
         },
         kAXErrorFailure, 0s},
        {"title without a value",
         [](sim::World& w, pid_t, CGWindowID id) { w.setTitle(id, std::nullopt); }, kAXErrorNoValue,
         0s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh World per case keeps one case's fault from reaching the next; `guard` routes the
        // platform calls to this machine for the rest of the iteration.
        sim::World machine;
        auto guard = machine.install();
        const pid_t mail = machine.launchApp({.name = "Mail"});
        const CGWindowID window = machine.openWindow(mail, {.title = "Inbox"});
        // The element is taken before the fault, so the closed-window and quit cases query an
        // element that no longer points at anything.
        AXUIElementRef element = machine.windowElement(window);
        c.fault(machine, mail, window);

        cf::TypeRef value;
        AXError error = kAXErrorSuccess;
        EXPECT_EQ(timeOf([&] {
                      error = AXUIElementCopyAttributeValue(element, kAXTitleAttribute, &value);
                  }),
                  c.cost);
        EXPECT_EQ(error, c.expected);
        // A value comes back only on success; every failing case must leave `value` null.
        EXPECT_EQ(value != nullptr, c.expected == kAXErrorSuccess);
    }
}

TEST_F(SimAccessibilityTest, AHungApplicationFailsEveryKindOfCallAfterItsTimeOut) {
    AXUIElementRef window = world.windowElement(inbox);
    AXObserverRef observer;
    // The observer is created while the application still answers; the case list then needs it for
    // the registration call.
    ASSERT_EQ(AXObserverCreate(
                  pid, [](auto&&...) {}, &observer),
              kAXErrorSuccess);
    world.hang(pid);
    // The time-out is set on the system-wide element yet applies to calls on other elements, which
    // is why every case below takes 2 s rather than the default 6 s.
    ASSERT_EQ(AXUIElementSetMessagingTimeout(AXUIElementCreateSystemWide(), 2.0f), kAXErrorSuccess);

    cf::TypeRef value;
    pid_t pidOut = 0;
    CGWindowID idOut = 0;
    const platform::cg::CGPoint origin{0, 0};
    struct Case {
        const char* name;
        std::function<AXError()> call;
    };
    const Case cases[] = {
        {"copy", [&] { return AXUIElementCopyAttributeValue(window, kAXRoleAttribute, &value); }},
        {"copy on the application",
         [&] { return AXUIElementCopyAttributeValue(app(), kAXWindowsAttribute, &value); }},
        {"set",
         [&] {
             return AXUIElementSetAttributeValue(window, kAXPositionAttribute,
                                                 AXValueCreate(kAXValueCGPointType, &origin));
         }},
        {"action", [&] { return AXUIElementPerformAction(window, kAXRaiseAction); }},
        {"pid", [&] { return AXUIElementGetPid(window, &pidOut); }},
        {"window number", [&] { return _AXUIElementGetWindow(window, &idOut); }},
        {"notification",
         [&] {
             return AXObserverAddNotification(observer, app(), kAXWindowCreatedNotification,
                                              nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AXError error = kAXErrorSuccess;
        EXPECT_EQ(timeOf([&] { error = c.call(); }), 2s);
        EXPECT_EQ(error, kAXErrorCannotComplete);
    }
    // The position set that timed out must not have moved the window from its opening origin.
    EXPECT_EQ(world.window(inbox)->frame.origin, (platform::cg::CGPoint{10, 20}));
}

TEST_F(SimAccessibilityTest, AnOverrideAnswersAValueOfTheWrongTypeOrSuccessWithoutAValue) {
    AXUIElementRef window = world.windowElement(inbox);
    // An override replaces the answer even when its type does not fit the attribute: a number
    // where a title string belongs.
    world.accessibility().overrideAttribute(window, kAXTitleAttribute, cf::makeNumber(42));
    EXPECT_TRUE(cf::CFEqual(read(window, kAXTitleAttribute), cf::makeNumber(42)));

    world.accessibility().overrideAttribute(window, kAXPositionAttribute, nullptr);
    // A null override gives success with no value, unlike a missing title, which gives
    // kAXErrorNoValue.
    EXPECT_EQ(read(window, kAXPositionAttribute, kAXErrorSuccess), nullptr);

    // Clearing the override brings back the answer computed from the World.
    world.accessibility().clearOverride(window, kAXTitleAttribute);
    EXPECT_EQ(readString(window, kAXTitleAttribute), "Inbox");

    // A number for the get-window call is the window number answered (0 included).
    world.accessibility().overrideAttribute(window, "_AXUIElementGetWindow", cf::makeNumber(0));
    CGWindowID id = 99;
    EXPECT_EQ(_AXUIElementGetWindow(window, &id), kAXErrorSuccess);
    EXPECT_EQ(id, 0u);
}

// Windows are listed front to back, so the last window opened comes first.
TEST_F(SimAccessibilityTest, TheTreeHoldsTheApplicationItsWindowsAndTheirButtons) {
    const CGWindowID compose = world.openWindow(pid, {.title = "Compose", .subrole = "AXDialog"});
    const CGWindowID hidden = world.openWindow(pid, {.title = "Old", .minimized = true});

    EXPECT_EQ(readString(app(), kAXRoleAttribute), "AXApplication");
    EXPECT_EQ(readString(app(), kAXTitleAttribute), "Mail");
    auto windows = cf::arrayOf<AXUIElement>(read(app(), kAXWindowsAttribute));
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 3u);  // front to back, the minimised window included
    EXPECT_TRUE(cf::CFEqual((*windows)[0], world.windowElement(hidden)));
    EXPECT_TRUE(cf::CFEqual((*windows)[1], world.windowElement(compose)));
    EXPECT_TRUE(cf::CFEqual((*windows)[2], world.windowElement(inbox)));
    // The first window stays main; later ones do not take it.
    EXPECT_TRUE(cf::CFEqual(read(app(), kAXFocusedWindowAttribute), world.windowElement(inbox)));

    AXUIElementRef window = world.windowElement(inbox);
    EXPECT_EQ(readString(window, kAXRoleAttribute), "AXWindow");
    EXPECT_EQ(readString(window, kAXSubroleAttribute), "AXStandardWindow");
    EXPECT_EQ(readString(world.windowElement(compose), kAXSubroleAttribute), "AXDialog");
    platform::cg::CGPoint position;
    platform::cg::CGSize size;
    EXPECT_TRUE(AXValueGetValue(cf::cast<AXValue>(read(window, kAXPositionAttribute)),
                                kAXValueCGPointType, &position));
    EXPECT_TRUE(AXValueGetValue(cf::cast<AXValue>(read(window, kAXSizeAttribute)),
                                kAXValueCGSizeType, &size));
    EXPECT_EQ(position, (platform::cg::CGPoint{10, 20}));
    EXPECT_EQ(size, (platform::cg::CGSize{800, 600}));
    EXPECT_TRUE(readBool(window, kAXMainAttribute));
    EXPECT_FALSE(readBool(window, kAXMinimizedAttribute));
    EXPECT_TRUE(readBool(world.windowElement(hidden), kAXMinimizedAttribute));
    EXPECT_FALSE(readBool(window, kAXFullScreenAttribute));
    EXPECT_TRUE(cf::CFEqual(read(window, kAXParentAttribute), app()));
    // An attribute the element does not have is reported as unsupported, not as lacking a value.
    read(window, "AXNoSuchAttribute", kAXErrorAttributeUnsupported);

    CGWindowID id = 0;
    EXPECT_EQ(_AXUIElementGetWindow(window, &id), kAXErrorSuccess);
    EXPECT_EQ(id, inbox);
    pid_t owner = 0;
    EXPECT_EQ(AXUIElementGetPid(window, &owner), kAXErrorSuccess);
    EXPECT_EQ(owner, pid);

    struct Button {
        std::string_view attribute;
        AXUIElementRef expected;
        const char* subrole;
    };
    // Each button element must equal the one World hands out for that window and role.
    const Button buttons[] = {
        {kAXCloseButtonAttribute, world.closeButtonElement(inbox), "AXCloseButton"},
        {kAXMinimizeButtonAttribute, world.minimizeButtonElement(inbox), "AXMinimizeButton"},
        {kAXZoomButtonAttribute, world.zoomButtonElement(inbox), "AXZoomButton"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.subrole);
        auto button = cf::cast<AXUIElement>(read(window, b.attribute));
        ASSERT_TRUE(button);
        EXPECT_TRUE(cf::CFEqual(button, b.expected));
        EXPECT_EQ(readString(button, kAXRoleAttribute), "AXButton");
        EXPECT_EQ(readString(button, kAXSubroleAttribute), b.subrole);
        EXPECT_TRUE(cf::CFEqual(read(button, kAXParentAttribute), window));
        // A button is not a window, so asking it for a window number is an illegal argument.
        EXPECT_EQ(_AXUIElementGetWindow(button, &id), kAXErrorIllegalArgument);
    }
}

// With every button turned off, the window has no children at all.
TEST_F(SimAccessibilityTest, AWindowWithoutButtonsHasNoValueForThem) {
    const CGWindowID panel =
        world.openWindow(pid, {.closeButton = false, .minimizeButton = false, .zoomButton = false});
    // An absent button gives kAXErrorNoValue, not kAXErrorAttributeUnsupported.
    read(world.windowElement(panel), kAXCloseButtonAttribute, kAXErrorNoValue);
    EXPECT_EQ(world.closeButtonElement(panel), nullptr);
    auto children =
        cf::arrayOf<AXUIElement>(read(world.windowElement(panel), kAXChildrenAttribute));
    ASSERT_TRUE(children);
    EXPECT_TRUE(children->empty());
}

TEST_F(SimAccessibilityTest, SettingAndActingChangeTheWorld) {
    // `zoomedFrame` is the frame that pressing this window's zoom button applies.
    const CGWindowID draft = world.openWindow(
        pid, {.title = "Draft", .zoomedFrame = platform::cg::CGRectMake(0, 25, 1440, 875)});
    AXUIElementRef window = world.windowElement(inbox);

    const platform::cg::CGPoint to{300, 400};
    EXPECT_EQ(AXUIElementSetAttributeValue(window, kAXPositionAttribute,
                                           AXValueCreate(kAXValueCGPointType, &to)),
              kAXErrorSuccess);
    // A point value written to the position attribute moves the window's origin in World.
    EXPECT_EQ(world.window(inbox)->frame.origin, to);
    // A size where a point belongs, or a string where a Boolean belongs, changes nothing.
    const platform::cg::CGSize size{1, 1};
    EXPECT_EQ(AXUIElementSetAttributeValue(window, kAXPositionAttribute,
                                           AXValueCreate(kAXValueCGSizeType, &size)),
              kAXErrorIllegalArgument);
    EXPECT_EQ(AXUIElementSetAttributeValue(window, kAXMinimizedAttribute, cf::makeString("yes")),
              kAXErrorIllegalArgument);
    // Role cannot be written at all, so the call is unsupported rather than an illegal argument.
    EXPECT_EQ(AXUIElementSetAttributeValue(window, kAXRoleAttribute, cf::makeString("AXSheet")),
              kAXErrorAttributeUnsupported);
    // None of the three rejected writes above moved the window.
    EXPECT_EQ(world.window(inbox)->frame.origin, to);

    // Minimising the main window hands "main" to the next one.
    EXPECT_EQ(AXUIElementSetAttributeValue(window, kAXMinimizedAttribute, cf::booleanTrue()),
              kAXErrorSuccess);
    EXPECT_TRUE(world.window(inbox)->minimized);
    EXPECT_TRUE(world.window(draft)->main);
    // Raising the window undoes the minimise, takes "main" back from `draft`, and moves the window
    // to the front of its process's window list.
    EXPECT_EQ(AXUIElementPerformAction(window, kAXRaiseAction), kAXErrorSuccess);
    EXPECT_FALSE(world.window(inbox)->minimized);
    EXPECT_TRUE(world.window(inbox)->main);
    EXPECT_FALSE(world.window(draft)->main);
    EXPECT_EQ(world.process(pid)->windows.front(), inbox);
    // Pressing is an action for buttons; the window itself does not support it.
    EXPECT_EQ(AXUIElementPerformAction(window, kAXPressAction), kAXErrorActionUnsupported);

    // Pressing the zoom button sets the frame to the window's `zoomedFrame`.
    EXPECT_EQ(AXUIElementPerformAction(world.zoomButtonElement(draft), kAXPressAction),
              kAXErrorSuccess);
    EXPECT_EQ(world.window(draft)->frame, platform::cg::CGRectMake(0, 25, 1440, 875));

    AXUIElementRef close = world.closeButtonElement(inbox);
    // Pressing the close button closes the window: World no longer has it, and both the window
    // element and the button itself become invalid.
    EXPECT_EQ(AXUIElementPerformAction(close, kAXPressAction), kAXErrorSuccess);
    EXPECT_FALSE(world.window(inbox));
    read(window, kAXTitleAttribute, kAXErrorInvalidUIElement);
    EXPECT_EQ(AXUIElementPerformAction(close, kAXPressAction), kAXErrorInvalidUIElement);

    // Hiding works through the application element and sets the process's hidden flag in World.
    EXPECT_EQ(AXUIElementSetAttributeValue(app(), kAXHiddenAttribute, cf::booleanTrue()),
              kAXErrorSuccess);
    EXPECT_TRUE(world.process(pid)->hidden);
}

TEST_F(SimAccessibilityTest, ObserverRegistrationsAreKeptAndAnsweredLikeThePlatform) {
    int calls = 0;
    AXObserverRef observer;
    ASSERT_EQ(AXObserverCreate(
                  pid, [&](auto&&...) { ++calls; }, &observer),
              kAXErrorSuccess);
    // The observer gives back a run-loop source, as a client would expect before adding it to a
    // run loop.
    ASSERT_NE(AXObserverGetRunLoopSource(observer), nullptr);
    int context = 0;
    AXUIElementRef window = world.windowElement(inbox);

    EXPECT_EQ(AXObserverAddNotification(observer, app(), kAXWindowCreatedNotification, &context),
              kAXErrorSuccess);
    // Registering the same element and notification a second time is refused and not stored twice.
    EXPECT_EQ(AXObserverAddNotification(observer, app(), kAXWindowCreatedNotification, &context),
              kAXErrorNotificationAlreadyRegistered);
    EXPECT_EQ(AXObserverAddNotification(observer, window, kAXWindowMovedNotification, nullptr),
              kAXErrorSuccess);
    // Application-hidden is refused on a window element, while window-moved is accepted on one.
    EXPECT_EQ(
        AXObserverAddNotification(observer, window, kAXApplicationHiddenNotification, nullptr),
        kAXErrorNotificationUnsupported);
    EXPECT_EQ(AXObserverAddNotification(observer, app(), "AXNoSuchNotification", nullptr),
              kAXErrorNotificationUnsupported);
    // `pid + 1` names no process, so the element is invalid.
    EXPECT_EQ(AXObserverAddNotification(observer, AXUIElementCreateApplication(pid + 1),
                                        kAXWindowCreatedNotification, nullptr),
              kAXErrorInvalidUIElement);

    // Only the two accepted registrations are kept, in the order they were made, with the refcon
    // as given.
    auto registrations = world.registrations(pid);
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].notification, "AXWindowCreated");
    EXPECT_EQ(registrations[0].refcon, &context);
    // The registration holds the observer weakly; locking it gives back the same observer.
    EXPECT_EQ(registrations[0].observer.lock(), observer);

    // A closed window takes its registrations along.
    world.closeWindow(inbox);
    EXPECT_EQ(world.registrations(pid).size(), 1u);

    EXPECT_EQ(AXObserverRemoveNotification(observer, app(), kAXWindowCreatedNotification),
              kAXErrorSuccess);
    // Removing a second time reports that nothing is registered.
    EXPECT_EQ(AXObserverRemoveNotification(observer, app(), kAXWindowCreatedNotification),
              kAXErrorNotificationNotRegistered);
    EXPECT_TRUE(world.registrations(pid).empty());
    EXPECT_EQ(calls, 0);  // nothing is delivered yet

    AXObserverRef none;
    // An observer for a pid with no process is refused, and the out parameter is set to null.
    EXPECT_EQ(AXObserverCreate(
                  pid + 1000, [](auto&&...) {}, &none),
              kAXErrorIllegalArgument);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SimAccessibilityTest, TheJournalRecordsEachCallInOrder) {
    // Clears the fixture's setup calls so the journal holds only the calls below.
    world.clearJournal();
    AXUIElementRef window = world.windowElement(inbox);
    read(window, kAXTitleAttribute);
    // Closing through World is not an accessibility call, so it leaves no entry; the journal ends
    // with three.
    world.closeWindow(inbox);
    AXUIElementPerformAction(window, kAXRaiseAction);
    read(AXUIElementCreateSystemWide(), kAXFocusedApplicationAttribute, kAXErrorNoValue);

    const auto journal = world.journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].area, "ax");
    EXPECT_EQ(journal[0].call, "AXUIElementCopyAttributeValue");
    EXPECT_EQ(journal[0].pid, pid);
    EXPECT_EQ(journal[0].element, "window");
    EXPECT_EQ(journal[0].window, inbox);
    EXPECT_EQ(journal[0].name, "AXTitle");
    EXPECT_EQ(journal[0].result, kAXErrorSuccess);
    EXPECT_EQ(journal[1].call, "AXUIElementPerformAction");
    // The element is journalled as "gone" because its window was closed before the call.
    EXPECT_EQ(journal[1].element, "gone");
    EXPECT_EQ(journal[1].name, "AXRaise");
    EXPECT_EQ(journal[1].result, kAXErrorInvalidUIElement);
    // The third entry records a read on the system-wide element, which belongs to no window.
    EXPECT_EQ(journal[2].element, "system-wide");

    world.clearJournal();
    EXPECT_TRUE(world.journal().empty());
}

TEST_F(SimAccessibilityTest, TheSystemWideElementNamesTheFrontmostApplication) {
    AXUIElementRef system = AXUIElementCreateSystemWide();
    // Before any activation there is no frontmost application, so the focused application has no
    // value.
    read(system, kAXFocusedApplicationAttribute, kAXErrorNoValue);
    world.activate(pid);
    EXPECT_TRUE(cf::CFEqual(read(system, kAXFocusedApplicationAttribute), app()));
    world.hang(pid);  // the system-wide element belongs to no application
    // The system-wide element belongs to no application, so the hung Mail does not delay its
    // answer: 0 s of virtual time.
    EXPECT_EQ(timeOf([&] { read(system, kAXRoleAttribute); }), 0s);
}

}  // namespace
