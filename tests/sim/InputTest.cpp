// The input dispatcher against the one window stack: where pointer, button, scroll and key
// events go (our windows' local monitors and views, or the global monitors), in what order
// hover leaves and enters, and which window of a level is on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/observation/Observation.h"
#include "platform/sck/SCShareableContent.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/Form.h"
#include "platform/ui/controls/TextField.h"
#include "sim/DesktopPicture.h"
#include "sim/input/Input.h"
#include "sim/input/Person.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace ui = platform::ui;
using platform::cg::CGPoint;

// Test fixture that records every event in one ordered log, `events`. One local monitor and one
// global monitor each match every event type. Their entries start with "local " or "global ", and
// hover views in the same log write "<name> in" and "<name> out". Each test moves, clicks or
// types, then compares `take()` against the exact sequence, so the order in which monitors and
// views fire is checked along with their presence.
class InputTest : public testsupport::DesktopFixture {
  protected:
    InputTest() {
        // Returning the event unchanged lets delivery go on to our views. Returning std::nullopt
        // would consume it, as the consumer monitor in the last test does.
        local = appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
            ~appkit::NSEventMask{0}, [this](const appkit::NSEvent& e) {
                events.push_back("local " + describe(e));
                return std::optional(e);
            });
        // Global monitors only observe: their callback returns nothing, so they cannot stop an
        // event.
        global = *appkit::NSEvent::addGlobalMonitorForEventsMatchingMask(
            ~appkit::NSEventMask{0},
            [this](const appkit::NSEvent& e) { events.push_back("global " + describe(e)); });
    }
    // Both callbacks capture `this`, so they are removed before the fixture and its `events`
    // vector go away.
    ~InputTest() override {
        appkit::NSEvent::removeMonitor(local);
        appkit::NSEvent::removeMonitor(global);
    }

    // Reduces an event to the short text the expectations spell out. The scroll delta is truncated
    // to an int, so -12.0 gives "scroll -12". Key down adds the characters and the key code, as in
    // "key down \r 36", while key up adds only the characters. Any type not listed gives "other".
    static std::string describe(const appkit::NSEvent& e) {
        switch (e.type()) {
            case appkit::NSEventTypeMouseMoved:
                return "moved";
            case appkit::NSEventTypeLeftMouseDown:
                return "down";
            case appkit::NSEventTypeLeftMouseUp:
                return "up";
            case appkit::NSEventTypeScrollWheel:
                return "scroll " + std::to_string(static_cast<int>(e.scrollingDeltaY()));
            case appkit::NSEventTypeKeyDown:
                return "key down " + e.characters() + " " + std::to_string(e.keyCode());
            case appkit::NSEventTypeKeyUp:
                return "key up " + e.characters();
            default:
                return "other";
        }
    }

    // A panel whose content is `view`, at `frame` in global points (top-left origin).
    std::shared_ptr<appkit::NSPanel> panel(
        cg::CGRect global, ui::View view,
        appkit::NSWindowLevel level = appkit::NSFloatingWindowLevel) {
        // Flips a top-left global rect into the bottom-left frame NSPanel takes on the
        // 982-point-high display. For example, (100, 100, 100, 100) becomes a frame whose y is 982
        // - 100 - 100 = 782.
        const cg::CGRect frame{{global.origin.x, 982 - global.origin.y - global.size.height},
                               global.size};
        auto p =
            std::make_shared<appkit::NSPanel>(frame, appkit::NSWindowStyleMaskNonactivatingPanel);
        p->setLevel(level);
        p->setContentView(std::make_shared<appkit::NSHostingView>(std::move(view)));
        // The fixture keeps every panel in `panels` so each stays owned for the whole test, since
        // several tests drop the returned pointer.
        p->orderFront();
        panels.push_back(p);
        return p;
    }
    // A view that logs the pointer entering and leaving it as "<name> in" / "<name> out".
    ui::View hoverable(std::string name, double width = 100, double height = 100) {
        // Hover entries go into the same `events` vector as the monitors, so the log shows monitor
        // and view callbacks interleaved in delivery order.
        return ui::color(ui::Paint::gray()).frame(width, height).onHover([this, name](bool inside) {
            events.push_back(name + (inside ? " in" : " out"));
        });
    }
    // Runs the runtime to idle after each move so monitor and hover callbacks have fired before
    // the log is read.
    void move(CGPoint to) {
        world.input().movePointer(to);
        runtime.runUntilIdle();
    }
    // Returns the log and leaves it empty, so each expectation covers only the events since the
    // last take().
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    appkit::NSEventMonitor local, global;
    std::vector<std::shared_ptr<appkit::NSPanel>> panels;
};

// The cards sit side by side at x 100–200 and 200–300. Moving from one to the other logs the local
// monitor first, then the old card's "out" before the new card's "in". Moving to (700, 700), over
// no window of ours, logs the global monitor before "right card out".
TEST_F(InputTest, AMoveOverOurPanelReachesItsLocalMonitorThenItsViewsLeavingBeforeEntering) {
    panel(cg::CGRectMake(100, 100, 100, 100), hoverable("left card"));
    panel(cg::CGRectMake(200, 100, 100, 100), hoverable("right card"));
    move({150, 150});
    move({250, 150});
    move({700, 700});
    EXPECT_EQ(take(), (std::vector<std::string>{"local moved", "left card in", "local moved",
                                                "left card out", "right card in", "global moved",
                                                "right card out"}));
}

// The cases run in order and share hover state. The pointer has already left the card when it
// moves from our own window to the desktop, so that case logs only "global moved".
TEST_F(InputTest, EachMoveGoesWhereTheOneStackSendsIt) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(400, 400, 300, 200)});
    const pid_t self = world.launchApp({.name = "Vistrel"});
    // Marks this process as ours, so its Settings window is routed to the local monitors like a
    // panel.
    world.setOwnApplication(self);
    world.openWindow(self, {.title = "Settings", .frame = cg::CGRectMake(800, 400, 200, 200)});
    panel(cg::CGRectMake(600, 400, 50, 50), hoverable("card"));  // over Mail's window
    struct Case {
        const char* name;
        CGPoint at;
        std::vector<std::string> events;
    } cases[] = {
        {"another application's window", {450, 450}, {"global moved"}},
        {"our panel over that window", {620, 420}, {"local moved", "card in"}},
        {"a window of our own process", {850, 450}, {"local moved", "card out"}},
        {"the desktop", {100, 800}, {"global moved"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.at);
        EXPECT_EQ(take(), c.events);
    }
}

TEST_F(InputTest, AClickOnACardsButtonThroughTheMachineRunsItsAction) {
    int pressed = 0;
    panel(cg::CGRectMake(100, 100, 120, 40),
          ui::button([&pressed] { ++pressed; }, ui::verbatim("Close").frame(120, 40)));
    // (160, 120) lies inside the button's 120×40 panel at (100, 100). Down and up therefore go to
    // the local monitor and the action runs once.
    move({160, 120});
    world.input().mouseDown();
    world.input().mouseUp();
    runtime.runUntilIdle();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"local moved", "local down", "local up"}));
    // A press elsewhere reaches neither the card nor our monitors.
    move({700, 700});
    // The press lands outside every window of ours. It reaches only the global monitors and leaves
    // `pressed` at 1.
    world.input().mouseDown();
    world.input().mouseUp();
    runtime.runUntilIdle();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"global moved", "global down", "global up"}));
}

TEST_F(InputTest, AMouseDownOverAnotherApplicationsWindowActivatesIt) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    const pid_t notes = world.launchApp({.name = "Notes"});
    world.openWindow(mail, {.frame = cg::CGRectMake(0, 0, 400, 400)});
    world.activate(notes);
    world.input().setPointer({100, 100});
    world.input().mouseDown();
    runtime.runUntilIdle();
    // Notes was activated last. The mouse down over Mail's window at (100, 100) is what brings
    // Mail to the front.
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(InputTest, ATrackpadSwipesPhasesAndDeltasArriveInOrderAtTheViewUnderThePointer) {
    std::vector<std::string> scrolls;
    auto record = [&scrolls](const ui::ScrollEvent& e) {
        scrolls.push_back(std::to_string(static_cast<int>(e.phase)) + " " +
                          std::to_string(static_cast<int>(e.deltaY)) +
                          (e.hasPreciseScrollingDeltas ? " precise" : " lines"));
    };
    panel(cg::CGRectMake(100, 100, 200, 200),
          ui::color(ui::Paint::gray()).frame(200, 200).onScroll(record));
    move({150, 150});
    // Drops the move events so that only the scroll entries are compared.
    take();
    using appkit::NSEventPhaseBegan, appkit::NSEventPhaseChanged, appkit::NSEventPhaseEnded;
    for (const auto& [phase, delta] : {std::pair{NSEventPhaseBegan, 0.0},
                                       {NSEventPhaseChanged, -12.0},
                                       {NSEventPhaseChanged, -30.0},
                                       {NSEventPhaseEnded, 0.0}}) {
        // The four trackpad events carry precise deltas and the phases began, changed, changed,
        // ended, in that order.
        world.input().scrollWheel(
            {.deltaY = delta, .phase = phase, .hasPreciseScrollingDeltas = true});
    }
    // With no phase set, the view sees ScrollPhase::none and the delta counts as lines, not
    // precise points.
    world.input().scrollWheel({.deltaY = 3});  // a mouse wheel: lines, no phases
    runtime.runUntilIdle();
    const auto began = std::to_string(static_cast<int>(ui::ScrollPhase::began));
    const auto changed = std::to_string(static_cast<int>(ui::ScrollPhase::changed));
    const auto ended = std::to_string(static_cast<int>(ui::ScrollPhase::ended));
    const auto none = std::to_string(static_cast<int>(ui::ScrollPhase::none));
    EXPECT_EQ(scrolls, (std::vector<std::string>{began + " 0 precise", changed + " -12 precise",
                                                 changed + " -30 precise", ended + " 0 precise",
                                                 none + " 3 lines"}));
    // Each scroll also passes the local monitor first, with its delta truncated by describe().
    EXPECT_EQ(take(),
              (std::vector<std::string>{"local scroll 0", "local scroll -12", "local scroll -30",
                                        "local scroll 0", "local scroll 3"}));
}

TEST_F(InputTest, KeysGoToOurLocalMonitorsWhileWeHaveAKeyWindowElseToTheGlobalOnes) {
    const sim::KeyInput returnKey{"\r", ui::keycode::returnKey, 0};
    world.input().keyDown(returnKey);
    runtime.runUntilIdle();
    // With no key window the key goes only to the global monitors. 36 is the return key's code
    // that the expectation shows.
    EXPECT_EQ(take(), (std::vector<std::string>{"global key down \r 36"}));

    auto window = std::make_shared<appkit::NSWindow>(cg::CGRectMake(100, 100, 300, 200),
                                                     appkit::NSWindowStyleMaskTitled);
    window->setContentView(std::make_shared<appkit::NSHostingView>(hoverable("form")));
    // Once a key window of ours exists, keys go to the local monitors instead. Escape has empty
    // characters, so its entry reads "key down  53" with two spaces.
    window->makeKeyAndOrderFront();
    world.input().keyDown({"a", 0, appkit::NSEventModifierFlagShift});
    world.input().keyUp({"a", 0, appkit::NSEventModifierFlagShift});
    world.input().keyDown({"", ui::keycode::escape, 0});
    runtime.runUntilIdle();
    EXPECT_EQ(take(), (std::vector<std::string>{"local key down a 0", "local key up a",
                                                "local key down  53"}));
}

TEST_F(InputTest, WindowsOfOneLevelKeepTheirOrderAndAHigherLevelLiesAbove) {
    auto first = panel(cg::CGRectMake(100, 100, 100, 100), hoverable("first"));
    auto second = panel(cg::CGRectMake(150, 100, 100, 100), hoverable("second"));
    // The panels overlap at x 150–200. At (175, 150) the second one, ordered in last, is on top.
    move({175, 150});  // where both lie: the one ordered in last is on top
    // Ordering the first panel in again lifts it above the second within the floating level, so
    // the next move swaps which card is hovered.
    first->orderFront();
    move({176, 150});
    const pid_t mail = world.launchApp({.name = "Mail"});
    // Mail's window at level 101 lies above both floating panels. The pointer now falls on another
    // application's window and goes to the global monitor.
    world.openWindow(mail, {.frame = cg::CGRectMake(0, 0, 400, 400), .level = 101});
    move({177, 150});
    EXPECT_EQ(take(),
              (std::vector<std::string>{"local moved", "second in", "local moved", "second out",
                                        "first in", "global moved", "first out"}));
}

// Within a level our windows lie above the others', but another application brought to the
// front lies above ours of its level.
TEST_F(InputTest, AnotherApplicationInFrontLiesAboveOurWindowsOfItsLevel) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(400, 400, 300, 200)});
    panel(cg::CGRectMake(450, 450, 100, 100), hoverable("ours"), appkit::NSNormalWindowLevel);
    move({500, 500});
    // Bringing Mail to the front lifts its window above our panel of the same normal level, so the
    // same spot now routes globally.
    world.activate(mail);
    runtime.runUntilIdle();
    move({501, 500});
    EXPECT_EQ(take(),
              (std::vector<std::string>{"local moved", "ours in", "global moved", "ours out"}));
}

// The front application's windows lie above every other window of their level, for the pointer
// as in the picture: a click where the picture shows the front application's window over
// another application's reaches the front application.
TEST_F(InputTest, TheFrontApplicationsWindowsLieAboveTheOthersOfTheirLevelForThePointerToo) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(100, 100, 400, 300)});
    const pid_t notes = world.launchApp({.name = "Notes"});
    // Notes's window is opened later and overlaps Mail's over (300–500, 200–400).
    world.openWindow(notes, {.title = "List", .frame = cg::CGRectMake(300, 200, 400, 300)});
    world.activate(mail);  // the front mark moves; the window list keeps its order
    runtime.runUntilIdle();
    const CGPoint both{350, 250};

    const auto picture = sim::drawDesktop(world);
    world.input().setPointer(both);
    world.input().mouseDown();
    world.input().mouseUp();
    runtime.runUntilIdle();
    // Mail was already in front, and a press over Notes's window would have activated Notes. Mail
    // staying frontmost shows the click hit Mail's window.
    EXPECT_EQ(world.frontmost(), mail) << "the click reached the window drawn on top";

    world.hide(notes);
    const auto inboxAlone = sim::drawDesktop(world);
    ASSERT_TRUE(picture && inboxAlone);
    // With Notes hidden, the pixel under the click is Mail's alone. Equal pixels show Mail's
    // window was drawn on top before.
    EXPECT_EQ(picture->pixel(350, 250), inboxAlone->pixel(350, 250))
        << "Mail's window drawn on top";
}

// The window list, the shareable content, the hit test and the desktop picture read one stack:
// another application's prompt at a higher level lies over our floating panel, which lies over
// a normal window, wherever they are read.
TEST_F(InputTest, TheWindowListContentHitTestAndPictureReadOneStackByLevel) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    const auto inbox = world.openWindow(
        mail, {.title = "Inbox", .frame = cg::CGRectMake(100, 100, 400, 300), .main = true});
    const pid_t settings = world.launchApp({.name = "System Settings"});
    const auto prompt = world.openWindow(
        settings, {.title = "Prompt", .frame = cg::CGRectMake(300, 150, 200, 100), .level = 8});
    world.raise(inbox);  // raised last, but of a lower level
    const auto card = panel(cg::CGRectMake(200, 120, 150, 200), hoverable("card", 150, 200));
    const auto number = static_cast<cg::CGWindowID>(card->windowNumber());
    // Front to back: the level 8 prompt, then our floating card, then the inbox. The inbox comes
    // last although it was raised last, because its level is lower.
    const std::vector<cg::CGWindowID> front{prompt, number, inbox};

    std::vector<cg::CGWindowID> listed;
    const auto entries = platform::cf::arrayOf<platform::cf::Dictionary>(
        cg::CGWindowListCopyWindowInfo(cg::kCGWindowListOptionOnScreenOnly, 0));
    for (const auto& e : entries.value()) {
        listed.push_back(
            platform::cf::cast<platform::cf::Number>(e->value(cg::kCGWindowNumber))->uint32Value());
    }
    EXPECT_EQ(listed, front) << "window list";

    // Screen capture is granted before the query. The completion's windows are only checked after
    // runUntilIdle.
    world.permissions().setScreenCaptureGranted(true);
    std::vector<cg::CGWindowID> shared;
    platform::sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
        true, true, [&](platform::sck::SCShareableContentRef content, auto) {
            for (const auto& w : content->windows()) shared.push_back(w.windowID());
        });
    runtime.runUntilIdle();
    EXPECT_EQ(shared, front) << "shareable content";

    struct Case {
        const char* name;
        CGPoint at;
        std::vector<std::string> events;
    } cases[] = {
        {"the prompt over our panel", {320, 160}, {"global moved"}},
        {"our panel over the inbox", {220, 300}, {"local moved", "card in"}},
        {"the inbox alone", {150, 350}, {"global moved", "card out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.at);
        EXPECT_EQ(take(), c.events);
    }

    // In the picture the prompt covers the panel where both lie.
    const auto picture = sim::drawDesktop(world);
    world.closeWindow(prompt);
    const auto alone = sim::drawDesktop(world);
    ASSERT_TRUE(picture && alone);
    // Closing the prompt changes the pixel where it covered the card. This shows the picture drew
    // the prompt over our panel.
    EXPECT_NE(picture->pixel(320, 200), alone->pixel(320, 200)) << "desktop picture";
}

TEST_F(InputTest, APersonRestsClicksSwipesAndTypesOnTaggedViewsThroughTheDispatcher) {
    using namespace std::chrono_literals;
    int pressed = 0;
    std::vector<double> deltas;
    auto card = panel(
        cg::CGRectMake(100, 100, 200, 200),
        ui::vStack(
            0, ui::HorizontalAlignment::leading,
            {hoverable("title", 200, 100).tag("title"),
             ui::button([&pressed] { ++pressed; }, ui::verbatim("Open").frame(200, 50)).tag("open"),
             ui::color(ui::Paint::gray())
                 .frame(200, 50)
                 .onScroll([&deltas](const ui::ScrollEvent& e) {
                     if (e.phase == ui::ScrollPhase::changed) deltas.push_back(e.deltaY);
                 })
                 .tag("list")}));
    const auto window = static_cast<cg::CGWindowID>(card->windowNumber());
    sim::Person person(world, runtime);
    // Resting on a tag the view tree does not have fails and leaves the pointer where it was.
    EXPECT_FALSE(person.rest(window, "missing", 1s));
    const auto start = runtime.now();
    ASSERT_TRUE(person.rest(window, "title", 2s));
    // Resting advances the simulated clock by exactly the requested 2 s.
    EXPECT_EQ(runtime.now() - start, 2s);
    // (200, 150) is the centre of the 200×100 title view at the top of the panel at (100, 100).
    EXPECT_EQ(world.input().pointer(), (CGPoint{200, 150}));
    ASSERT_TRUE(person.click(window, "open"));
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(person.swipe(window, "list", sim::SwipeDirection::up));
    // The swipe up arrives as four changed phases of -30 each. Only changed phases are recorded.
    EXPECT_EQ(deltas, (std::vector<double>{-30, -30, -30, -30}));
    take();
    auto key = std::make_shared<appkit::NSWindow>(cg::CGRectMake(600, 100, 300, 200),
                                                  appkit::NSWindowStyleMaskTitled);
    key->setContentView(std::make_shared<appkit::NSHostingView>(hoverable("form")));
    key->makeKeyAndOrderFront();
    person.type("hé");
    person.press(ui::keycode::tab);
    // Each typed character gives a down and an up with key code 0. The non-ASCII "é" arrives as
    // one character. Tab is key code 48.
    EXPECT_EQ(take(), (std::vector<std::string>{"local key down h 0", "local key up h",
                                                "local key down é 0", "local key up é",
                                                "local key down \t 48", "local key up \t"}));
}

TEST_F(InputTest, KeysReachTheFocusedFieldOfOurKeyWindowAndTabMovesTheFocus) {
    using Text = std::shared_ptr<platform::observation::Observable<std::string>>;
    Text name = std::make_shared<platform::observation::Observable<std::string>>("");
    Text city = std::make_shared<platform::observation::Observable<std::string>>("Oslo");
    auto form = std::make_shared<appkit::NSWindow>(cg::CGRectMake(100, 500, 300, 200),
                                                   appkit::NSWindowStyleMaskTitled);
    auto content = std::make_shared<appkit::NSHostingView>(ui::form({ui::section(
        ui::text("Person"),
        {ui::textField("Name", ui::Binding<std::string>::observed(name)).tag("name"),
         ui::textField("City", ui::Binding<std::string>::observed(city)).tag("city")})}));
    form->setContentView(content);
    form->makeKeyAndOrderFront();
    runtime.runUntilIdle();
    const auto window = static_cast<cg::CGWindowID>(form->windowNumber());
    auto focused = [&content] {
        std::string tags;
        for (const char* tag : {"name", "city"}) {
            const auto view = ui::Inspector(content->host()).find(tag);
            if (view && view->isFocused()) tags += tag;
        }
        return tags;
    };
    sim::Person person(world, runtime);

    // Before any field has been clicked nothing has focus, so the key changes neither binding.
    person.type("x");  // nothing has the focus yet: the key edits no field
    EXPECT_EQ(name->get(), "");
    EXPECT_EQ(city->get(), "Oslo");

    ASSERT_TRUE(person.click(window, "name"));
    EXPECT_EQ(focused(), "name");
    person.type("Ada");
    person.press(ui::keycode::tab);
    EXPECT_EQ(focused(), "city");
    person.type("!");
    person.press(ui::keycode::tab, appkit::NSEventModifierFlagShift);
    EXPECT_EQ(focused(), "name");
    person.type("h");
    // Typing after Shift-Tab appends to the end of the existing text: "Ada" plus "h" gives "Adah".
    EXPECT_EQ(name->get(), "Adah");
    EXPECT_EQ(city->get(), "Oslo!");
    // Keys pass our local monitor before they reach the field.
    const auto events = take();
    // "A" is the capital from "Ada". It passed the local monitor exactly once, and no key went to
    // the global monitors.
    EXPECT_EQ(std::count(events.begin(), events.end(), "local key down A 0"), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.starts_with("global"); }),
              0);
}

// The dispatcher says where each key went: with no key window to the global monitors; with one,
// to the local monitors and, unless one of them consumed it, into the window's focused field.
TEST_F(InputTest, AKeyGoesToTheLocalMonitorsFirstAndOnlyThenIntoTheKeyWindow) {
    auto text = std::make_shared<platform::observation::Observable<std::string>>("");
    auto form = std::make_shared<appkit::NSWindow>(cg::CGRectMake(100, 500, 300, 200),
                                                   appkit::NSWindowStyleMaskTitled);
    form->setContentView(std::make_shared<appkit::NSHostingView>(ui::form({ui::section(
        ui::text("Person"),
        {ui::textField("Name", ui::Binding<std::string>::observed(text)).tag("name")})})));
    // Reads the window number only when called, once the window exists on screen.
    auto window = [&form] { return static_cast<cg::CGWindowID>(form->windowNumber()); };
    bool consume = false;
    const auto consumer = appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
        ~appkit::NSEventMask{0}, [&consume](const appkit::NSEvent& e) {
            // Consumes every event while `consume` is set, by returning no event.
            return consume ? std::nullopt : std::optional(e);
        });
    sim::Person person(world, runtime);

    struct Case {
        const char* name;
        bool keyWindow;
        bool consumed;
        appkit::events::Route monitors;
        std::size_t monitorsRan;
        bool intoWindow;
        std::string text;
    };
    // monitorsRan is 1 with no key window, which is only the fixture's global monitor. With one it
    // is 2, the fixture's local monitor plus `consumer`. The third case expects "a" because the
    // field keeps the key typed in the second case.
    const Case cases[] = {
        {"no key window", false, false, appkit::events::Route::global, 1, false, ""},
        {"the key window's focused field", true, false, appkit::events::Route::local, 2, true,
         "a"},
        {"a local monitor consumed it", true, true, appkit::events::Route::local, 2, false, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is ordered in and its field clicked once, on the first case that needs a key
        // window. Later cases reuse that focus.
        if (c.keyWindow && !form->isVisible()) {
            form->makeKeyAndOrderFront();
            runtime.runUntilIdle();
            ASSERT_TRUE(person.click(window(), "name"));
        }
        consume = c.consumed;
        world.input().keyDown({"a", 0, 0});
        runtime.runUntilIdle();
        const auto delivery = world.input().lastDelivery();
        ASSERT_TRUE(delivery);
        EXPECT_EQ(delivery->type, appkit::NSEventTypeKeyDown);
        EXPECT_EQ(delivery->monitors, c.monitors);
        EXPECT_EQ(delivery->monitorsRan, c.monitorsRan);
        EXPECT_EQ(delivery->window, c.intoWindow ? window() : 0);
        EXPECT_EQ(text->get(), c.text);
    }
    // Removes `consumer` here, since the fixture's destructor removes only its own two monitors.
    appkit::NSEvent::removeMonitor(consumer);
}

}  // namespace
