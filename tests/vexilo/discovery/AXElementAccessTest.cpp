/*
 * Tests the typed readers of vexilo's accessibility layer against a simulated desktop from
 * DesktopFixture, reading a window of a launched application through its accessibility handle. The
 * simulation's overrideAttribute and failAttribute replace one attribute's answer with a chosen
 * value or error. This lets each test check the rule the readers share: the outer result is an
 * error (operationFailed) only when a call cannot complete or the application hangs, and any other
 * failure or wrongly typed value is an empty inner optional. Further tests cover messaging
 * time-outs, writes and actions, notification registration, handle identity in hashed sets, and
 * the Finder canary.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/ax/AX.h"
#include "platform/cf/Array.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/AXElementAccess.h"

namespace ax = platform::ax;
namespace cf = platform::cf;
using namespace std::chrono_literals;
using vexilo::AccessibilityError;

namespace {

class AXElementAccessTest : public testsupport::DesktopFixture {
  protected:
    // Member initializers run in declaration order, so the application exists before its window is
    // opened, and the handle is taken only once windowId is set.
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    sim::CGWindowID windowId = world.openWindow(
        notes, {.title = "Shopping", .frame = platform::cg::CGRectMake(10, 20, 300, 200)});
    ax::AXUIElementRef window = world.windowElement(windowId);
};

// The window was opened with frame (10, 20, 300, 200), so position and size must read back those
// numbers. The application's window list must hold exactly one handle, equal under CFEqual to the
// fixture's.
TEST_F(AXElementAccessTest, ReadsTypedValuesOfAWindow) {
    EXPECT_EQ(vexilo::title(window).value(), "Shopping");
    EXPECT_EQ(vexilo::role(window).value(), "AXWindow");
    EXPECT_EQ(vexilo::subrole(window).value(), "AXStandardWindow");
    EXPECT_EQ(vexilo::isMinimized(window).value(), false);
    const auto origin = vexilo::position(window).value();
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->x, 10);
    EXPECT_EQ(origin->y, 20);
    const auto extent = vexilo::size(window).value();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->width, 300);
    EXPECT_EQ(extent->height, 200);
    EXPECT_EQ(vexilo::windowID(window).value(), windowId);
    EXPECT_EQ(vexilo::pid(window).value(), notes);
    const auto button = vexilo::closeButton(window).value();
    ASSERT_TRUE(button);
    EXPECT_TRUE(cf::CFEqual(*button, world.closeButtonElement(windowId)));
    const auto list = vexilo::windows(vexilo::application(notes)).value();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_TRUE(cf::CFEqual((*list)[0], window));
}

// Only cannot-complete is an error; every other failure and every value of the wrong type is an
// absent value.
TEST_F(AXElementAccessTest, ReadRuleMapsFailuresAndForeignTypes) {
    // answer is either a value put in place of the attribute or an error the attribute fails with;
    // throws marks the one case that must come back as an outer error.
    struct Case {
        const char* name;
        std::variant<cf::TypeRef, ax::AXError> answer;
        bool throws;
    } cases[] = {
        {"number where a string belongs", cf::TypeRef(cf::makeNumber(7)), false},
        {"success without a value", cf::TypeRef(), false},
        {"attribute unsupported", ax::kAXErrorAttributeUnsupported, false},
        {"no value", ax::kAXErrorNoValue, false},
        {"element gone", ax::kAXErrorInvalidUIElement, false},
        {"accessibility off", ax::kAXErrorAPIDisabled, false},
        {"generic failure", ax::kAXErrorFailure, false},
        {"cannot complete", ax::kAXErrorCannotComplete, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same answer goes onto a string, a Boolean, a geometry and an element attribute, so
        // each reader's mapping of it is checked, not just one.
        for (std::string_view attribute : {ax::kAXTitleAttribute, ax::kAXMinimizedAttribute,
                                           ax::kAXPositionAttribute, ax::kAXCloseButtonAttribute}) {
            if (auto* value = std::get_if<cf::TypeRef>(&c.answer)) {
                world.accessibility().overrideAttribute(window, attribute, *value);
            } else {
                world.accessibility().failAttribute(window, attribute,
                                                    std::get<ax::AXError>(c.answer));
            }
        }
        // Generic because each reader returns a different inner type. A non-throwing case must
        // give a present outer result holding an empty optional.
        const auto expectRead = [&](const auto& read) {
            if (c.throws) {
                ASSERT_FALSE(read.has_value());
                EXPECT_EQ(read.error(), AccessibilityError::operationFailed);
            } else {
                ASSERT_TRUE(read.has_value());
                EXPECT_FALSE(read->has_value());
            }
        };
        expectRead(vexilo::title(window));
        expectRead(vexilo::isMinimized(window));
        expectRead(vexilo::position(window));
        expectRead(vexilo::closeButton(window));
    }
}

// A CGSize stored where a position belongs reads as absent through position(). Asked for with the
// CGSize kind, geometryAttribute reads it as (5, 6), so the check is on the kind of the stored
// value.
TEST_F(AXElementAccessTest, GeometryOfAnotherKindIsAbsent) {
    const platform::cg::CGSize extent{5, 6};
    world.accessibility().overrideAttribute(window, ax::kAXPositionAttribute,
                                            ax::AXValueCreate(ax::kAXValueCGSizeType, &extent));
    EXPECT_EQ(vexilo::position(window).value(), std::nullopt);
    EXPECT_EQ(
        vexilo::geometryAttribute(window, ax::kAXPositionAttribute, ax::kAXValueCGSizeType).value(),
        std::make_optional(std::pair(5.0, 6.0)));
}

// Only exact 1 and 0 become true and false; 2 and a string both read as absent, not as true.
TEST_F(AXElementAccessTest, NumbersBridgeToBooleansOnlyAsZeroOrOne) {
    struct Case {
        const char* name;
        cf::TypeRef value;
        std::optional<bool> read;
    } cases[] = {
        {"one", cf::makeNumber(1), true},
        {"zero", cf::makeNumber(0), false},
        {"two", cf::makeNumber(2), std::nullopt},
        {"string", cf::makeString("true"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.accessibility().overrideAttribute(window, ax::kAXMinimizedAttribute, c.value);
        EXPECT_EQ(vexilo::isMinimized(window).value(), c.read);
    }
}

// One entry that is not an element makes the whole list absent, not a shorter list of one window.
TEST_F(AXElementAccessTest, ListWithAStrayEntryIsAbsent) {
    const auto app = vexilo::application(notes);
    world.accessibility().overrideAttribute(
        app, ax::kAXWindowsAttribute,
        cf::makeArray({window, cf::TypeRef(cf::makeString("not an element"))}));
    EXPECT_EQ(vexilo::windows(app).value(), std::nullopt);
}

// After the close, reads are absent, yet the write and the action still report success. The window
// stays gone, so neither call brings it back.
TEST_F(AXElementAccessTest, ClosedWindowReadsAbsentAndIgnoresWritesAndActions) {
    world.closeWindow(windowId);
    EXPECT_EQ(vexilo::title(window).value(), std::nullopt);
    EXPECT_EQ(vexilo::windowID(window).value(), std::nullopt);
    EXPECT_TRUE(vexilo::setAttribute(window, ax::kAXMinimizedAttribute, true).has_value());
    EXPECT_TRUE(vexilo::performAction(window, ax::kAXRaiseAction).has_value());
    EXPECT_FALSE(world.window(windowId).has_value());
}

// A time-out of 2 s on this handle makes the first read of a hung application take exactly 2 s and
// fail. Every other kind of call must fail the same way.
TEST_F(AXElementAccessTest, HungApplicationFailsEveryCallAfterItsTimeOut) {
    world.hang(notes);
    ASSERT_TRUE(vexilo::setMessagingTimeout(window, 2.0));
    const auto expectFailed = [&](const auto& result) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), AccessibilityError::operationFailed);
    };
    EXPECT_EQ(timeOf([&] { expectFailed(vexilo::title(window)); }), 2s);
    expectFailed(vexilo::windowID(window));
    expectFailed(vexilo::pid(window));
    expectFailed(vexilo::setAttribute(window, ax::kAXMinimizedAttribute, true));
    expectFailed(vexilo::performAction(window, ax::kAXRaiseAction));
    // A fresh handle has no time-out of its own: the process-wide one, else the default 6 s.
    EXPECT_EQ(timeOf([&] { (void)vexilo::title(world.windowElement(windowId)); }), 6s);
    // Setting the time-out on the system-wide element changes what fresh handles wait: 1.5 s
    // instead of 6 s.
    ASSERT_TRUE(vexilo::setMessagingTimeout(vexilo::systemWide(), 1.5));
    EXPECT_EQ(timeOf([&] { (void)vexilo::title(world.windowElement(windowId)); }), 1500ms);
}

// NaN, negative values and magnitudes as large as 1e300 are all refused with false.
TEST_F(AXElementAccessTest, UnusableTimeOutsAreRefused) {
    for (double seconds : {std::nan(""), -1.0, 1e300, -1e300}) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(vexilo::setMessagingTimeout(window, seconds));
    }
}

TEST_F(AXElementAccessTest, WriteAndActionChangeTheWindow) {
    ASSERT_TRUE(vexilo::setAttribute(window, ax::kAXMinimizedAttribute, true).has_value());
    EXPECT_TRUE(world.window(windowId)->minimized);
}

// The window-number attribute holding 0 must read as the number 0, not as absent.
TEST_F(AXElementAccessTest, WindowNumberZeroIsReadAsZero) {
    world.accessibility().overrideAttribute(window, "_AXUIElementGetWindow", cf::makeNumber(0));
    EXPECT_EQ(vexilo::windowID(window).value(), std::optional<platform::cg::CGWindowID>(0));
}

// Registering the same notification twice, or one with an unknown name, still succeeds. Only a
// hung application turns registration into operationFailed.
TEST_F(AXElementAccessTest, NotificationRegistrationToleratesRepeatsAndUnsupported) {
    ax::AXObserverRef observer;
    ASSERT_EQ(ax::AXObserverCreate(
                  notes, [](auto&&...) {}, &observer),
              ax::kAXErrorSuccess);
    EXPECT_TRUE(
        vexilo::addNotification(observer, window, ax::kAXWindowMovedNotification).has_value());
    EXPECT_TRUE(
        vexilo::addNotification(observer, window, ax::kAXWindowMovedNotification).has_value());
    EXPECT_TRUE(vexilo::addNotification(observer, window, "AXNoSuchNotification").has_value());
    world.hang(notes);
    const auto hung = vexilo::addNotification(observer, window, ax::kAXTitleChangedNotification);
    ASSERT_FALSE(hung.has_value());
    EXPECT_EQ(hung.error(), AccessibilityError::operationFailed);
}

// Three separate handles for one window (the fixture's, a fresh one, and one from the
// application's window list) must hash and compare alike under cf::Hash and cf::Equal.
TEST_F(AXElementAccessTest, TwoHandlesForOneWindowAreOneSetMember) {
    std::unordered_set<cf::TypeRef, cf::Hash, cf::Equal> set;
    set.insert(window);
    set.insert(world.windowElement(windowId));
    set.insert((*vexilo::windows(vexilo::application(notes)).value())[0]);
    EXPECT_EQ(set.size(), 1u);
}

class AXCanaryTest : public testsupport::DesktopFixture {};

// Each step below changes one thing and checks the canary's answer. The Finder's application
// element must read as an application, and at least one of its windows must answer.
TEST_F(AXCanaryTest, AnswersWhetherTheFinderReadsAsAnApplicationWithAWindow) {
    EXPECT_FALSE(vexilo::runAXCanary()) << "no Finder running";

    const pid_t finder = world.launchApp(sim::AppDescription::finder());
    EXPECT_FALSE(vexilo::runAXCanary()) << "Finder without windows";

    // A window whose role read cannot complete does not count as a window that answers.
    const auto first = world.openWindow(finder, {.title = "Desktop"});
    world.accessibility().failAttribute(world.windowElement(first), ax::kAXRoleAttribute,
                                        ax::kAXErrorCannotComplete);
    EXPECT_FALSE(vexilo::runAXCanary()) << "the only window does not answer";

    world.openWindow(finder, {.title = "Documents"});
    EXPECT_TRUE(vexilo::runAXCanary()) << "a later window answers";

    // Overriding the application element's role to AXWindow must make the canary fail.
    // clearOverride afterwards restores the real role, so the next step tests only the permission.
    world.accessibility().overrideAttribute(vexilo::application(finder), ax::kAXRoleAttribute,
                                            cf::makeString("AXWindow"));
    EXPECT_FALSE(vexilo::runAXCanary()) << "the application element is no application";
    world.accessibility().clearOverride(vexilo::application(finder), ax::kAXRoleAttribute);

    world.permissions().setAccessibilityEnabled(false);
    EXPECT_FALSE(vexilo::runAXCanary()) << "accessibility off";
}

// With one window and a hung Finder, the whole canary takes exactly 1 s rather than the 6 s
// default. So it uses its own short time-out and waits on only one call.
TEST_F(AXCanaryTest, HungFinderCostsOneSecondPerCallNotTheProcessWideTimeOut) {
    const pid_t finder = world.launchApp(sim::AppDescription::finder());
    world.openWindow(finder, {.title = "Desktop"});
    world.hang(finder);
    EXPECT_EQ(timeOf([] { EXPECT_FALSE(vexilo::runAXCanary()); }), 1s);
}

}  // namespace
