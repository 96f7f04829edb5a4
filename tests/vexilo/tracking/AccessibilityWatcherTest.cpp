/*
 * Tests the accessibility watcher and its manager against a simulated desktop whose clock moves
 * only when the test advances it. The fixture launches Mail (pid 12) and Notes (pid 123), opens
 * three Mail windows and one Notes window, and subscribes to the manager's stream, turning each
 * event into a text line of elapsed time, pid, kind and window. Each test drives the simulated
 * world, advances time so pending items fall due, and compares the collected lines. The expected
 * lines show the four windows as 1000 to 1003, in the order they are opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/ax/AXConstants.h"
#include "platform/cf/RunLoop.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/AccessibilityWatcher.h"
#include "vexilo/tracking/AccessibilityWatcherManager.h"

namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGPoint;
using platform::cg::CGSize;
using platform::cg::CGWindowID;
using vexilo::AccessibilityEvent;
using vexilo::AccessibilityWatcher;
using vexilo::AccessibilityWatcherManager;

class AccessibilityWatcherTest : public testsupport::DesktopFixture {
  protected:
    AccessibilityWatcherTest() {
        // Runs after all members are initialised. Each event is formatted as it is delivered, with
        // the clock as it stands then, so a line's time is when the item was sent, not when its
        // notification was posted.
        subscription = manager->events().subscribe(
            [this](const AccessibilityWatcherManager::Event& e) { events.push_back(line(e)); });
    }

    // "+150ms 412 windowMoved 1001": the time since the test began, the pid, the case and the
    // window the element names ("-" without element, "?" for an element of no window).
    std::string line(const AccessibilityWatcherManager::Event& e) const {
        // Measured from `start`, which the table test resets before each case, so times count from
        // the start of the case's script.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(runtime.now() - start);
        std::string text = "+" + std::to_string(ms.count()) + "ms " + std::to_string(e.first) +
                           " " + std::string(vexilo::toString(e.second.kind())) + " ";
        return text + windowOf(e.second.element());
    }

    // Matches on pid and object ID rather than on the handle, so a fresh element for the same
    // window still resolves. A window that world.window no longer finds is passed over, so close()
    // records its name in closedNames first.
    std::string windowOf(const ax::AXUIElementRef& element) const {
        if (!element) return "-";
        for (CGWindowID id : opened) {
            auto w = world.window(id);
            if (w && w->pid == element->pid() && w->objectID == element->objectID()) {
                return std::to_string(id);
            }
        }
        return closedNames.contains(element->objectID()) ? closedNames.at(element->objectID())
                                                         : "?";
    }

    CGWindowID open(pid_t pid, std::string title) {
        const CGWindowID id = world.openWindow(pid, {.title = std::move(title)});
        opened.push_back(id);
        return id;
    }

    void close(CGWindowID id) {
        // Recorded before closeWindow, while world.window(id) still yields the window's object ID.
        closedNames[world.window(id)->objectID] = std::to_string(id);
        world.closeWindow(id);
    }

    // Counts only creations that returned 0 for this pid in the simulated world's call journal, so
    // attempts forced to fail by failObserverCreation are left out.
    std::size_t observerCreations(pid_t pid) const {
        std::size_t count = 0;
        for (const auto& e : world.journal()) {
            if (e.call == "AXObserverCreate" && e.pid == pid && e.result == 0) ++count;
        }
        return count;
    }

    rt::Instant start = runtime.now();
    pid_t mail = world.launchApp({.name = "Mail", .pid = 12});
    pid_t notes = world.launchApp({.name = "Notes", .pid = 123});
    std::vector<CGWindowID> opened;
    std::map<std::uint64_t, std::string> closedNames;
    CGWindowID inbox = open(mail, "Inbox");
    CGWindowID drafts = open(mail, "Drafts");
    CGWindowID sent = open(mail, "Sent");
    CGWindowID todo = open(notes, "To do");
    // Created after the windows exist; it watches nothing until a test calls watch().
    std::shared_ptr<AccessibilityWatcherManager> manager = AccessibilityWatcherManager::create();
    std::vector<std::string> events;
    rt::Subscription subscription;
};

// Each case watches both processes afresh, resets the clock origin, runs its script and waits a
// second for every item. It then stops everything and waits another second, so no item carries
// over into the next case.
TEST_F(AccessibilityWatcherTest, CoalescesNotificationsOfOneKeyWithinATenthOfASecond) {
    struct Case {
        std::string name;
        std::function<void()> script;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"two windows created within 0.1 s: one event with the second window",
         [this] {
             // First and Second become 1004 and 1005. The windowCreated key holds no element, so
             // the second notification joins the first item, takes its element and moves the
             // deadline to 50 + 100 = 150 ms.
             open(mail, "First");
             runtime.advance(50ms);
             open(mail, "Second");
         },
         {"+150ms 12 windowCreated 1005"}},
        {"a steady stream: nothing until it pauses for 0.1 s, then one event",
         [this] {
             // Moves come at 0, 50, …, 450 ms. Each arrives before the previous deadline and
             // renews it, so nothing is sent during the loop and the single event comes at 450 +
             // 100 = 550 ms.
             for (int step = 0; step < 10; ++step) {
                 world.moveWindow(inbox, CGPoint{100.0 + step, 100});
                 runtime.advance(50ms);
                 EXPECT_TRUE(events.empty()) << "step " << step;
             }
         },
         {"+550ms 12 windowMoved 1000"}},
        {"notifications exactly 0.1 s apart are two bursts",
         [this] {
             world.moveWindow(inbox, CGPoint{1, 1});
             // The first item falls due at exactly 100 ms and is sent during this advance, so the
             // next move starts a new item, due at 200 ms.
             runtime.advance(100ms);
             world.moveWindow(inbox, CGPoint{2, 2});
         },
         {"+100ms 12 windowMoved 1000", "+200ms 12 windowMoved 1000"}},
        {"different names of one window coalesce apart",
         [this] {
             // Moved and resized are separate keys, and the second move joins the first. The
             // expected order puts the resized event ahead of the moved item that the later move
             // renewed.
             world.moveWindow(inbox, CGPoint{5, 5});
             world.resizeWindow(inbox, CGSize{300, 200});
             world.moveWindow(inbox, CGPoint{6, 6});
         },
         {"+100ms 12 windowResized 1000", "+100ms 12 windowMoved 1000"}},
        {"the same name in two processes coalesces apart",
         [this] {
             // The key begins with the pid, so the two processes' moves stay apart.
             world.moveWindow(inbox, CGPoint{5, 5});
             world.moveWindow(todo, CGPoint{5, 5});
         },
         {"+100ms 12 windowMoved 1000", "+100ms 123 windowMoved 1003"}},
        {"moves and retitles of two windows keep their own windows",
         [this] {
             // Keys of per-window names include the element, so each window gets its own moved
             // item and its own title item.
             world.moveWindow(inbox, CGPoint{5, 5});
             world.setTitle(drafts, "Draft 2");
             world.moveWindow(drafts, CGPoint{5, 5});
             world.setTitle(inbox, "Inbox (3)");
         },
         {"+100ms 12 windowMoved 1000", "+100ms 12 titleChanged 1001", "+100ms 12 windowMoved 1001",
          "+100ms 12 titleChanged 1000"}},
        {"raising gives focus and main-window events",
         [this] { world.raise(sent); },
         {"+100ms 12 windowFocused 1002", "+100ms 12 mainWindowChanged 1002"}},
        {"three windows minimised at once: one event each",
         [this] {
             // Minimised is keyed per window, so three windows give three items even though they
             // are posted together.
             world.minimize(inbox);
             world.minimize(drafts);
             world.minimize(sent);
         },
         {"+100ms 12 windowMinimized 1000", "+100ms 12 windowMinimized 1001",
          "+100ms 12 windowMinimized 1002"}},
        {"hiding and showing carry no element",
         [this] {
             // Hidden and revealed carry no element and print as "-". The unhide at 200 ms falls
             // due at 300 ms.
             world.hide(mail);
             runtime.advance(200ms);
             world.unhide(mail);
         },
         {"+100ms 12 applicationHidden -", "+300ms 12 applicationRevealed -"}},
        {"a name outside the table and a callout without context give nothing",
         [this] {
             // Neither call yields an event: the first name is not among the watched
             // notifications, and the second arrives without its registration context.
             world.announcements().postRawAccessibilityNotification(
                 mail, world.windowElement(inbox), "AXSelectedTextChanged");
             world.announcements().postRawAccessibilityNotification(
                 mail, world.windowElement(inbox), ax::kAXWindowMovedNotification,
                 sim::RawContext::absent);
         },
         {}},

        {"two windows closed at once: one destroyed event with the last window",
         [this] {
             // Destroyed notifications of one process share a key without an element, so the
             // second close replaces the element. The line names 1001 through closedNames, because
             // the window is gone.
             close(inbox);
             close(drafts);
         },
         {"+100ms 12 windowDestroyed 1001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(manager->watch(mail));
        ASSERT_TRUE(manager->watch(notes));
        events.clear();
        start = runtime.now();
        c.script();
        runtime.advance(1s);
        EXPECT_EQ(events, c.expected);
        // stopAll followed by a second of idle time leaves no pending item for the next case's
        // watch().
        manager->stopAll();
        runtime.advance(1s);
    }
}

// A second subscriber moves inbox again while the first event is being delivered. The second line
// at 200 ms shows that this notification starts a new item instead of joining the one being
// delivered.
TEST_F(AccessibilityWatcherTest, ANotificationDuringDeliveryStartsANewItem) {
    ASSERT_TRUE(manager->watch(mail));
    int delivered = 0;
    // Only the first delivery moves the window, so exactly one extra notification is posted.
    auto again = manager->events().subscribe([&](const AccessibilityWatcherManager::Event&) {
        if (++delivered == 1) world.moveWindow(inbox, CGPoint{9, 9});
    });
    world.moveWindow(inbox, CGPoint{8, 8});
    runtime.advance(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"+100ms 12 windowMoved 1000",
                                                "+200ms 12 windowMoved 1000"}));
}

// Unwatching also removes every registration of the process and the manager's entry for it; both
// are checked after the remaining Notes item has been delivered.
TEST_F(AccessibilityWatcherTest, StoppingAProcessDiscardsItsPendingItemsOnly) {
    ASSERT_TRUE(manager->watch(mail));
    ASSERT_TRUE(manager->watch(notes));
    world.moveWindow(inbox, CGPoint{5, 5});
    world.moveWindow(todo, CGPoint{5, 5});
    runtime.advance(50ms);
    manager->unwatch(mail);  // pid 12: "12-…" goes, "123-…" stays
    runtime.advance(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"+100ms 123 windowMoved 1003"}));
    EXPECT_TRUE(world.registrations(mail).empty());
    EXPECT_FALSE(manager->isWatching(mail));
}

// A second watch of a watched process succeeds without creating another observer. The
// registrations follow kWatchedNotifications exactly in order, and one move still gives a single
// event.
TEST_F(AccessibilityWatcherTest, WatchIsIdempotentAndRegistersTheElevenNotificationsInOrder) {
    EXPECT_TRUE(manager->watch(mail));
    EXPECT_TRUE(manager->watch(mail));
    EXPECT_EQ(observerCreations(mail), 1u);
    std::vector<std::string> names;
    for (const auto& r : world.registrations(mail)) names.push_back(r.notification);
    EXPECT_EQ(names, std::vector<std::string>(vexilo::kWatchedNotifications.begin(),
                                              vexilo::kWatchedNotifications.end()));
    world.moveWindow(inbox, CGPoint{5, 5});
    runtime.advance(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"+100ms 12 windowMoved 1000"}));
}

// A forced failure makes both watch() and AccessibilityWatcher::create fail with nothing
// registered. Once the failure is lifted, watch() succeeds, so the failed attempt left nothing in
// its way.
TEST_F(AccessibilityWatcherTest, AFailedObserverCreationLeavesTheTablesAsTheyWere) {
    world.accessibility().failObserverCreation(mail, true);
    EXPECT_FALSE(manager->watch(mail));
    EXPECT_FALSE(manager->isWatching(mail));
    EXPECT_TRUE(world.registrations(mail).empty());
    EXPECT_EQ(AccessibilityWatcher::create(mail), nullptr);
    world.accessibility().failObserverCreation(mail, false);
    EXPECT_TRUE(manager->watch(mail));
}

// reRegisterAll recreates each watched process's observer. Notes now fails and is dropped, while
// Mail gets back exactly one full set of registrations.
TEST_F(AccessibilityWatcherTest, ReRegisterAllDropsAProcessWhoseObserverNowFails) {
    ASSERT_TRUE(manager->watch(mail));
    ASSERT_TRUE(manager->watch(notes));
    world.accessibility().failObserverCreation(notes, true);
    manager->reRegisterAll();
    EXPECT_TRUE(manager->isWatching(mail));
    EXPECT_FALSE(manager->isWatching(notes));
    EXPECT_EQ(world.registrations(mail).size(), vexilo::kWatchedNotifications.size());
    EXPECT_TRUE(world.registrations(notes).empty());
    // The other process keeps its stream and its forwarding, and hears each change once.
    world.moveWindow(inbox, CGPoint{5, 5});
    // Notes' retitle must give no line, and Mail's move must give exactly one.
    world.setTitle(todo, "Shopping");
    runtime.advance(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"+100ms 12 windowMoved 1000"}));
}

// Uses a watcher on its own, without the manager, through its own stream.
TEST_F(AccessibilityWatcherTest, ARestartedWatcherSendsOnTheSameStream) {
    auto watcher = AccessibilityWatcher::create(mail);
    ASSERT_NE(watcher, nullptr);
    std::vector<AccessibilityEvent::Kind> kinds;
    auto s = watcher->events().subscribe(
        [&](const AccessibilityEvent& e) { kinds.push_back(e.kind()); });
    world.minimize(inbox);
    runtime.advance(50ms);
    // Stopping at 50 ms, before the 100 ms deadline, discards the pending minimise item and
    // removes the registrations.
    watcher->stop();
    watcher->stop();  // a stopped watcher does nothing
    runtime.advance(1s);
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(world.registrations(mail).empty());
    world.restore(inbox);  // not observed
    // restart() creates a second observer, counted below, and sends on the subscription taken
    // before the stop.
    EXPECT_TRUE(watcher->restart());
    world.minimize(inbox);
    runtime.advance(1s);
    EXPECT_EQ(kinds, std::vector{AccessibilityEvent::Kind::windowMinimized});
    EXPECT_EQ(observerCreations(mail), 2u);
}

// While the main run loop is in the event-tracking mode, callouts are held. The move posted at 0
// has its callout run only when the mode returns to default at 1000 ms, and its item falls due 100
// ms later, at 1100 ms.
TEST_F(AccessibilityWatcherTest, CalloutsWaitWhileTheMainRunLoopTracksEvents) {
    ASSERT_TRUE(manager->watch(mail));
    const auto loop = cf::CFRunLoopGetMain();
    loop->switchMode(cf::NSEventTrackingRunLoopMode);
    world.moveWindow(inbox, CGPoint{5, 5});
    runtime.advance(1s);
    EXPECT_TRUE(events.empty());
    loop->switchMode(cf::kCFRunLoopDefaultMode);
    runtime.advance(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"+1100ms 12 windowMoved 1000"}));
}

TEST_F(AccessibilityWatcherTest, QuittingSendsABurstOfDestroyedNotificationsPerWindow) {
    auto watcher = AccessibilityWatcher::create(mail);
    ASSERT_NE(watcher, nullptr);
    std::vector<std::string> seen;
    auto s = watcher->events().subscribe([&](const AccessibilityEvent& e) {
        seen.push_back(std::string(vexilo::toString(e.kind())));
    });
    // The destroyed notifications of one process share a key: the burst is one event.
    world.quit(mail);
    runtime.advance(1s);
    EXPECT_EQ(seen, std::vector<std::string>{"windowDestroyed"});
}

// A callout that the main thread had already begun when another thread destroyed the watcher
// (it holds its observer, as every queued callout does) runs with the context it was registered
// with: the context is a weak handle, so the callout finds the watcher gone and does nothing,
// where a plain pointer would read freed memory.
TEST_F(AccessibilityWatcherTest, ACalloutRunningAfterTheWatcherWentFindsItGone) {
    auto watcher = AccessibilityWatcher::create(mail);
    ASSERT_NE(watcher, nullptr);
    const sim::Registration registration = world.registrations(mail).front();
    const auto observer = registration.observer.lock();
    ASSERT_NE(observer, nullptr);
    watcher.reset();
    observer->invokeCallback(world.windowElement(inbox),
                             std::string(ax::kAXWindowMovedNotification), registration.refcon);
    runtime.advance(1s);
    EXPECT_TRUE(events.empty());
    // Destroying the watcher removed its registrations, even though its observer object is still
    // held here.
    EXPECT_TRUE(world.registrations(mail).empty());
}

// Keys are "pid-name" for names such as window-created that coalesce across windows, and
// "pid-name-pid.objectID" for per-window names. The element part comes from the pid and object ID,
// not from the handle itself.
TEST(AccessibilityWatcherKey, HoldsThePidTheNameAndForPerWindowNamesTheElement) {
    const auto window = ax::AXUIElement::make(412, 7);
    EXPECT_EQ(AccessibilityWatcher::coalescingKey(412, ax::kAXWindowCreatedNotification, window),
              "412-AXWindowCreated");
    EXPECT_EQ(AccessibilityWatcher::coalescingKey(412, ax::kAXWindowMovedNotification, window),
              "412-AXWindowMoved-412.7");
    // Two handles for one window make one key.
    EXPECT_EQ(AccessibilityWatcher::coalescingKey(412, ax::kAXTitleChangedNotification, window),
              AccessibilityWatcher::coalescingKey(412, ax::kAXTitleChangedNotification,
                                                  ax::AXUIElement::make(412, 7)));
}

}  // namespace
