/*
 * Tests the simulated window server's view of windows: the window list and its entries, on-screen
 * state, entries and answers reused between changes, the accessibility window list, capture images
 * and latency, Space and property calls, window drawing and colours, and the scenario loader's
 * window-server keys. The fixture launches a blue application and adds a second Space that starts
 * off screen. It opens `inbox` on the current Space with a server title and half alpha, then
 * `away` on the other Space. Helpers read entries through CGWindowListCopyWindowInfo and check
 * membership in an application's AXWindows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindowList.h"
#include "sim/ScenarioLoader.h"
#include "sim/windowserver/WindowServerBackend.h"
#include "sim/WindowDrawing.h"
#include "tests/sim/SimFixture.h"

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace ax = platform::ax;
using namespace std::chrono_literals;

namespace {

class SimWindowServerTest : public sim::testing::SimFixture {
  protected:
    // The list entries of the window server, keyed by window number.
    std::vector<cf::DictionaryRef> entries(
        cg::CGWindowListOption option = cg::kCGWindowListExcludeDesktopElements) {
        // A fresh list on each call, front to back; the relative window is 0 in every call here.
        return cf::arrayOf<cf::Dictionary>(cg::CGWindowListCopyWindowInfo(option, 0)).value();
    }
    static cf::TypeRef value(const cf::DictionaryRef& entry, std::string_view key) {
        return entry->value(key);
    }
    bool listedInAXWindows(sim::CGWindowID id) {
        cf::TypeRef windows;
        // Reads AXWindows from the application element of the window's owning process.
        ax::AXUIElementCopyAttributeValue(ax::AXUIElementCreateApplication(world.window(id)->pid),
                                          ax::kAXWindowsAttribute, &windows);
        const auto list = cf::arrayOf<ax::AXUIElement>(windows).value();
        for (const auto& w : list) {
            // Elements are compared by CFEqual against the world's element for the id, not by
            // pointer.
            if (cf::CFEqual(w, world.windowElement(id))) return true;
        }
        return false;
    }

    // Colour {0, 0, 1} is pure blue, which the capture test reads back as BGRA {255, 0, 0, 255}.
    pid_t mail = world.launchApp({.name = "Mail", .colour = sim::Colour{0, 0, 1}});
    // Added before the windows so that `away` can be placed on it; it starts off screen.
    sim::SpaceID other = world.windowServer().addSpace({});
    sim::CGWindowID inbox =
        world.openWindow(mail, {.title = "Inbox",
                                .frame = platform::cg::CGRectMake(10, 20, 300, 200),
                                .serverTitle = "Inbox — Mail",
                                .alpha = 0.5});
    // Opened after inbox, so it stacks in front even though its Space is hidden.
    sim::CGWindowID away =
        world.openWindow(mail, {.title = "Away", .spaces = std::vector<sim::SpaceID>{other}});
};

TEST_F(SimWindowServerTest, ListsEveryWindowFrontToBackWithItsWindowServerView) {
    const auto list = entries();
    ASSERT_EQ(list.size(), 2u);
    // away comes first because it was opened last, though it is off screen.
    EXPECT_TRUE(cf::CFEqual(value(list[0], cg::kCGWindowNumber), cf::makeNumber(away)));
    const auto& e = list[1];
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowNumber), cf::makeNumber(inbox)));
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowName), cf::makeString("Inbox — Mail")));
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowOwnerPID), cf::makeNumber(mail)));
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowLayer), cf::makeNumber(0)));
    // Alpha is listed as given, 0.5.
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowAlpha), cf::makeNumber(0.5)));
    EXPECT_TRUE(cf::CFEqual(value(e, cg::kCGWindowIsOnscreen), cf::booleanTrue()));
    EXPECT_TRUE(cf::CFEqual(value(list[0], cg::kCGWindowIsOnscreen), cf::booleanFalse()));
    auto bounds = cf::cast<cf::Dictionary>(value(e, cg::kCGWindowBounds));
    ASSERT_TRUE(bounds);
    // Bounds is a nested dictionary; its width of 300 comes from inbox's frame.
    EXPECT_TRUE(cf::CFEqual(bounds->value("Width"), cf::makeNumber(300.0)));
    // Only inbox is on screen, since away's Space is hidden.
    EXPECT_EQ(entries(cg::kCGWindowListOptionOnScreenOnly).size(), 1u);

    world.raise(away);  // a raised window moves to the front of the whole list
    world.raise(inbox);
    EXPECT_EQ(world.windowServer().windowOrder(), (std::vector<sim::CGWindowID>{inbox, away}));
}

TEST_F(SimWindowServerTest, OnScreenStateFollowsMinimisingHidingGhostsAndSpaces) {
    EXPECT_TRUE(world.windowServer().isOnScreen(inbox));
    EXPECT_FALSE(world.windowServer().isOnScreen(away));
    // Showing the other Space brings away on screen.
    world.windowServer().setSpaceOnScreen(other, true);
    EXPECT_TRUE(world.windowServer().isOnScreen(away));
    world.minimize(inbox);
    EXPECT_FALSE(world.windowServer().isOnScreen(inbox));
    world.restore(inbox);
    world.hide(mail);
    EXPECT_FALSE(world.windowServer().isOnScreen(inbox));
    world.unhide(mail);
    // A ghost window is off screen even with its Space, application and window all visible.
    world.windowServer().setGhost(inbox, true);
    EXPECT_FALSE(world.windowServer().isOnScreen(inbox));
    world.windowServer().setGhost(inbox, false);
    // A window on no Space is never on screen.
    world.windowServer().setWindowSpaces(inbox, {});
    EXPECT_FALSE(world.windowServer().isOnScreen(inbox));
}

TEST_F(SimWindowServerTest, EachListShowsWhatChangedSinceTheLastOne) {
    // Takes a fresh list on each call and returns inbox's entry, or null once inbox is closed.
    auto inboxEntry = [this]() -> cf::DictionaryRef {
        for (const auto& e : entries()) {
            if (cf::CFEqual(value(e, cg::kCGWindowNumber), cf::makeNumber(inbox))) return e;
        }
        return nullptr;
    };
    // Renders the key's value as text so that any change, including the key or the entry
    // vanishing, compares unequal.
    auto said = [&inboxEntry](std::string_view key) -> std::string {
        const auto e = inboxEntry();
        if (!e) return "no entry";
        const auto v = e->value(key);
        return v ? v->description() : "missing";
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string_view key;
    } cases[] = {
        {"moved",
         [&] {
             world.moveWindow(inbox, {40, 50});
         },
         cg::kCGWindowBounds},
        {"retitled", [&] { world.windowServer().setServerTitle(inbox, "Drafts — Mail"); },
         cg::kCGWindowName},
        {"untitled", [&] { world.windowServer().setServerTitle(inbox, std::nullopt); },
         cg::kCGWindowName},
        {"resized",
         [&] {
             world.resizeWindow(inbox, {500, 400});
         },
         cg::kCGWindowBounds},
        {"hidden", [&] { world.hide(mail); }, cg::kCGWindowIsOnscreen},
        {"shown", [&] { world.unhide(mail); }, cg::kCGWindowIsOnscreen},
        {"minimised", [&] { world.minimize(inbox); }, cg::kCGWindowIsOnscreen},
        {"restored", [&] { world.restore(inbox); }, cg::kCGWindowIsOnscreen},
        {"a ghost", [&] { world.windowServer().setGhost(inbox, true); }, cg::kCGWindowIsOnscreen},
        {"no ghost", [&] { world.windowServer().setGhost(inbox, false); }, cg::kCGWindowIsOnscreen},
        {"on a hidden Space", [&] { world.windowServer().setWindowSpaces(inbox, {other}); },
         cg::kCGWindowIsOnscreen},
        {"its Space shows", [&] { world.windowServer().setSpaceOnScreen(other, true); },
         cg::kCGWindowIsOnscreen},
        {"another desktop current",
         [&] { world.windowServer().setCurrentSpace(sim::kDesktopSpace); },
         cg::kCGWindowIsOnscreen},
        {"a new Space shows it",
         [&] {
             // The list taken here records inbox on a Space 40 that does not exist yet. Adding
             // Space 40 on screen must then change inbox's next entry by itself.
             world.windowServer().setWindowSpaces(inbox, {40});
             (void)entries();
             world.windowServer().addSpace({.id = 40, .onScreen = true});
         },
         cg::kCGWindowIsOnscreen},
        {"closed", [&] { world.closeWindow(inbox); }, cg::kCGWindowNumber},
    };
    // Cases run in order on shared state: "shown" undoes "hidden", and "its Space shows" changes
    // the entry only because "on a hidden Space" moved inbox there first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = said(c.key);
        c.change();
        EXPECT_NE(said(c.key), before);
    }
    // After the "closed" case, inbox has no entry at all.
    EXPECT_EQ(said(cg::kCGWindowNumber), "no entry");
}

// A window that has not changed keeps its entry from one list to the next, whatever changed
// around it; one that changed gets a new one.
TEST_F(SimWindowServerTest, AnUnchangedWindowKeepsItsEntry) {
    auto entryOf = [this](sim::CGWindowID id) -> cf::DictionaryRef {
        for (const auto& e : entries()) {
            if (cf::CFEqual(value(e, cg::kCGWindowNumber), cf::makeNumber(id))) return e;
        }
        return nullptr;
    };
    const cf::DictionaryRef first = entryOf(inbox);
    ASSERT_TRUE(first);
    // Three changes around inbox: another window moved, a Space shown, and another window
    // retitled; none of them touches inbox.
    world.moveWindow(away, {5, 5});
    world.windowServer().setSpaceOnScreen(other, true);  // shows `away`, not `inbox`
    world.windowServer().setServerTitle(away, "Away — Mail");
    // Compared by pointer: the unchanged window's entry is the same dictionary object as before.
    EXPECT_EQ(entryOf(inbox), first);
    world.windowServer().setServerTitle(inbox, "Sent — Mail");
    const cf::DictionaryRef retitled = entryOf(inbox);
    // Retitling inbox gives it a new entry object carrying the new name.
    EXPECT_NE(retitled, first);
    EXPECT_TRUE(cf::CFEqual(value(retitled, cg::kCGWindowName), cf::makeString("Sent — Mail")));
}

// The list and the windows of Spaces are given again from what the last answer made while
// nothing changed; each change of the stack, of its windows or of our own windows shows in the
// answer that follows it.
TEST_F(SimWindowServerTest, AnswersAskedAgainFollowEveryChangeOfTheStack) {
    // A floating-level panel; the cases check that, once shown, it leads the list.
    auto panel = std::make_shared<platform::appkit::NSPanel>(
        cg::CGRectMake(100, 100, 80, 50), platform::appkit::NSWindowStyleMaskNonactivatingPanel);
    panel->setLevel(platform::appkit::NSFloatingWindowLevel);
    // Our panel's number, which it has once it first shows.
    auto own = [&] { return static_cast<sim::CGWindowID>(panel->windowNumber()); };
    // Each entry as "number:on screen:alpha", front to back.
    auto listed = [this](cg::CGWindowListOption option) {
        std::vector<std::string> out;
        for (const auto& e : entries(option)) {
            out.push_back(value(e, cg::kCGWindowNumber)->description() + ":" +
                          value(e, cg::kCGWindowIsOnscreen)->description() + ":" +
                          value(e, cg::kCGWindowAlpha)->description());
        }
        return out;
    };
    auto numbers = [&](cg::CGWindowListOption option) {
        std::vector<std::string> out;
        // Keeps the text before the first colon, which is the window number.
        for (const auto& e : listed(option)) out.push_back(e.substr(0, e.find(':')));
        return out;
    };
    // The window numbers of the given Spaces as text, front to back.
    auto ofSpaces = [](std::vector<sim::SpaceID> spaces) {
        std::vector<cf::TypeRef> asked;
        for (sim::SpaceID s : spaces) asked.push_back(cf::makeNumber(s));
        std::uint64_t set = 0, clear = 0;
        std::vector<std::string> out;
        const auto answer = cf::arrayOf<cf::Number>(cg::CGSCopyWindowsWithOptionsAndTags(
            sim::kSimConnectionID, 0, cf::makeArray(std::move(asked)), 7, &set, &clear));
        for (const auto& n : answer.value()) out.push_back(n->description());
        return out;
    };
    // Numbers are compared as descriptions, so both helpers' outputs share one form.
    auto id = [](sim::CGWindowID w) { return cf::makeNumber(w)->description(); };
    using Ids = std::vector<std::string>;
    // Set by the "opened" case and read by the later ones, so the order of the cases matters.
    sim::CGWindowID opened = 0;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"raised", [&] { world.raise(inbox); },
         [&] {
             EXPECT_EQ(numbers(0), (Ids{id(inbox), id(away)}));
             // After the raise, inbox leads across both Spaces even though away is on another
             // Space.
             EXPECT_EQ(ofSpaces({1, other}), (Ids{id(inbox), id(away)}));
         }},
        {"opened", [&] { opened = world.openWindow(mail, {.title = "New"}); },
         [&] {
             EXPECT_EQ(numbers(0), (Ids{id(opened), id(inbox), id(away)}));
             // The new window opens on the current Space, Space 1, in front.
             EXPECT_EQ(ofSpaces({1}), (Ids{id(opened), id(inbox)}));
         }},
        {"to another Space", [&] { world.windowServer().setWindowSpaces(opened, {other}); },
         [&] {
             EXPECT_EQ(ofSpaces({1}), (Ids{id(inbox)}));
             // Moved to the hidden Space, opened drops out of Space 1 and of the on-screen list.
             EXPECT_EQ(numbers(cg::kCGWindowListOptionOnScreenOnly), (Ids{id(inbox)}));
         }},
        {"its Space shows", [&] { world.windowServer().setSpaceOnScreen(other, true); },
         [&] {
             // Showing the other Space brings opened and away back on screen, in stacking order.
             EXPECT_EQ(numbers(cg::kCGWindowListOptionOnScreenOnly),
                       (Ids{id(opened), id(inbox), id(away)}));
         }},
        {"closed", [&] { world.closeWindow(away); },
         [&] {
             // Closing away removes it both from the list and from its Space.
             EXPECT_EQ(numbers(0), (Ids{id(opened), id(inbox)}));
             EXPECT_EQ(ofSpaces({other}), (Ids{id(opened)}));
         }},
        {"our panel shown", [&] { panel->orderFront(); },
         [&] {
             EXPECT_EQ(numbers(cg::kCGWindowListOptionOnScreenOnly),
                       (Ids{id(own()), id(opened), id(inbox)}));
             EXPECT_EQ(ofSpaces({1, other}), (Ids{id(opened), id(inbox)}));  // not of a Space
         }},
        {"our panel faded", [&] { panel->setAlphaValue(0.25); },
         [&] { EXPECT_EQ(listed(0).front(), id(own()) + ":" + cf::booleanTrue()->description() +
                                                 ":" + cf::makeNumber(0.25)->description()); }},
        {"our panel ordered out", [&] { panel->orderOut(); },
         [&] {
             EXPECT_EQ(numbers(cg::kCGWindowListOptionOnScreenOnly),
                       (Ids{id(opened), id(inbox)}));
         }},
        {"application quit", [&] { world.quit(mail); },
         [&] {
             // Quitting removes all of Mail's windows, leaving only the panel, which belongs to no
             // Space.
             EXPECT_EQ(numbers(0), (Ids{id(own())}));
             EXPECT_TRUE(ofSpaces({1, other}).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)listed(0);  // each case starts from an answer made before its change
        (void)ofSpaces({1, other});
        c.change();
        c.check();
        c.check();  // and the answer given again says the same
    }
}

TEST_F(SimWindowServerTest, AXWindowsLeavesOutWindowsOnHiddenSpacesButTokensReachThem) {
    EXPECT_TRUE(listedInAXWindows(inbox));
    EXPECT_FALSE(listedInAXWindows(away));
    world.minimize(away);  // minimised windows stay listed wherever they are
    EXPECT_TRUE(listedInAXWindows(away));
    world.restore(away);
    // Once the other Space shows, away is listed again.
    world.windowServer().setSpaceOnScreen(other, true);
    EXPECT_TRUE(listedInAXWindows(away));
    // A window can be kept out of AXWindows wherever it is.
    const auto unlisted = world.openWindow(mail, {.title = "Unlisted", .listedInAXWindows = false});
    EXPECT_FALSE(listedInAXWindows(unlisted));
}

TEST_F(SimWindowServerTest, CaptureDrawsTheTitleBarAndTheApplicationsColour) {
    const cg::CGWindowID ids[] = {inbox};
    auto images =
        cf::arrayOf<cf::Image>(cg::CGSHWCaptureWindowList(sim::kSimConnectionID, ids, 1, 0xA00));
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 1u);
    const auto& image = (*images)[0];
    // The image has the window frame's size, 300x200.
    EXPECT_EQ(image->width(), 300u);
    EXPECT_EQ(image->height(), 200u);
    const auto body = image->pixel(290, 190);
    EXPECT_EQ(body, (cf::PixelBGRA{255, 0, 0, 255}));  // blue, opaque
    // Row 3 is inside the title bar: bright, with red equal to blue, so it is not the blue body
    // colour.
    const auto bar = image->pixel(150, 3);
    EXPECT_GT(bar.r, 200);
    EXPECT_EQ(bar.r, bar.b);
    // Another connection, or a closed window, gives nothing.
    EXPECT_FALSE(cg::CGSHWCaptureWindowList(sim::kSimConnectionID + 1, ids, 1, 0xA00));
    world.closeWindow(inbox);
    // After close, the same request answers nothing.
    EXPECT_FALSE(cg::CGSHWCaptureWindowList(sim::kSimConnectionID, ids, 1, 0xA00));
}

TEST_F(SimWindowServerTest, CaptureCostsItsLatencyAndAFailingWindowGivesNoImage) {
    // A default of 100ms, with away set to 2s; capturing both costs the sum, 100ms + 2s = 2100ms.
    world.capture().setLatency(100ms);
    world.capture().setLatency(away, 2s);
    const cg::CGWindowID both[] = {inbox, away};
    EXPECT_EQ(timeOf([&] { cg::CGSHWCaptureWindowList(sim::kSimConnectionID, both, 2, 0); }),
              2100ms);
    // A failing window is left out rather than failing the whole call: two windows asked, one
    // image.
    world.capture().fail(inbox);
    auto images =
        cf::arrayOf<cf::Image>(cg::CGSHWCaptureWindowList(sim::kSimConnectionID, both, 2, 0));
    ASSERT_TRUE(images);
    EXPECT_EQ(images->size(), 1u);
}

TEST_F(SimWindowServerTest, SpaceCallsAnswerFromTheWorld) {
    world.windowServer().setWindowSpaces(inbox, {other, sim::kDesktopSpace});
    auto query = cf::makeArray({cf::makeNumber(inbox), cf::makeNumber(away)});
    // inbox is on the other Space and the desktop, away on the other Space; the answer lists each
    // Space once.
    auto spaces = cg::CGSCopySpacesForWindows(sim::kSimConnectionID, cg::kCGSAllSpacesMask, query);
    ASSERT_TRUE(spaces);
    EXPECT_TRUE(
        cf::CFEqual(spaces, cf::makeArray({cf::makeNumber(std::uint64_t(other)),
                                           cf::makeNumber(std::uint64_t(sim::kDesktopSpace))})));
    // Preset to 42 so the check below shows that a failed lookup leaves the output untouched.
    cg::CGWindowLevel level = 42;
    EXPECT_EQ(cg::CGSGetWindowLevel(sim::kSimConnectionID, 99999, &level),
              cg::kCGErrorIllegalArgument);
    EXPECT_EQ(level, 42);
    cf::TypeRef title;
    EXPECT_EQ(
        cg::CGSCopyWindowProperty(sim::kSimConnectionID, inbox, "kCGSWindowSomethingElse", &title),
        cg::kCGErrorIllegalArgument);
    // Only the title property is answered; another name is an illegal argument.
    EXPECT_EQ(cg::CGSCopyWindowProperty(sim::kSimConnectionID, inbox, cg::kCGSWindowTitle, &title),
              cg::kCGErrorSuccess);
    EXPECT_TRUE(cf::CFEqual(title, cf::makeString("Inbox — Mail")));
    world.setTitle(inbox, "Renamed");  // the application renames it for both
    cg::CGSCopyWindowProperty(sim::kSimConnectionID, inbox, cg::kCGSWindowTitle, &title);
    EXPECT_TRUE(cf::CFEqual(title, cf::makeString("Renamed")));
}

TEST(WindowDrawing, WindowWithoutAWholePixelIsNotDrawn) {
    // A side of 0.5 or NaN leaves no whole pixel, so nothing is drawn; a side of 1e6 is capped at
    // kMaxDrawnSide.
    EXPECT_FALSE(sim::drawWindow({"x", 0.5, 100, {}}));
    EXPECT_FALSE(sim::drawWindow({"x", std::numeric_limits<double>::quiet_NaN(), 100, {}}));
    const auto huge = sim::drawWindow({"x", 1e6, 120, {}});
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width(), static_cast<std::size_t>(sim::kMaxDrawnSide));
    // The same name always maps to the same colour.
    EXPECT_EQ(sim::colourForName("Mail"), sim::colourForName("Mail"));
}

// Icons show an application's initial on its colour: two of one initial never share a colour,
// while a name keeps its own colour where nothing takes it.
TEST_F(SimWindowServerTest, ApplicationsOfOneInitialGetDistinctColours) {
    const pid_t safari = world.launchApp({.name = "Safari"});
    // Shares Safari's initial, so it is given a different colour from Safari.
    const pid_t settings = world.launchApp({.name = "System Settings"});
    EXPECT_EQ(world.process(safari)->colour, sim::colourForName("Safari"));
    EXPECT_NE(world.process(settings)->colour, world.process(safari)->colour);
    // An explicit colour stays, even when another application with the same initial already has
    // it.
    const pid_t given = world.launchApp({.name = "Sketch", .colour = world.process(safari)->colour});
    EXPECT_EQ(world.process(given)->colour, world.process(safari)->colour) << "a given colour stays";
}

TEST(ScenarioLoaderWindowServer, ReadsSpacesColoursAndTheWindowServersView) {
    auto loaded = sim::loadScenario(R"json({
      "spaces": [ { "id": 5, "onScreen": true }, { "id": 6 }, { "id": 1, "onScreen": false } ],
      "applications": [
        { "name": "Mail", "colour": "#ff8000",
          "windows": [
            { "title": "Inbox", "serverTitle": "Inbox (2)", "layer": 3, "alpha": 7, "level": -20,
              "spaces": [5, 6], "ghost": true, "listedInAXWindows": false } ] } ] })json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    sim::World& world = **loaded;
    const auto spaces = world.windowServer().spaces();
    ASSERT_EQ(spaces.size(), 3u);
    // Space 1 stays first and the scenario sets it off screen; Spaces 5 and 6 follow in their
    // listed order.
    EXPECT_FALSE(spaces[0].onScreen);
    EXPECT_TRUE(spaces[1].onScreen);
    EXPECT_EQ(spaces[2].id, 6);
    // "#ff8000" parses to channel fractions: ff gives 1.0, 80 gives 128/255, 00 gives 0.
    EXPECT_EQ(world.processes()[0].colour, (sim::Colour{1.0, 128 / 255.0, 0}));
    const auto w = *world.window(world.processes()[0].windows[0]);
    EXPECT_EQ(w.serverTitle, "Inbox (2)");
    EXPECT_EQ(w.layer, 3);
    // The scenario's alpha of 7 is clamped to 1.0.
    EXPECT_EQ(w.alpha, 1.0);
    EXPECT_EQ(w.level, -20);
    EXPECT_EQ(w.spaces, (std::vector<sim::SpaceID>{5, 6}));
    EXPECT_TRUE(w.ghost);
    EXPECT_FALSE(w.listedInAXWindows);
}

TEST(ScenarioLoaderWindowServer, NamesThePathOfABrokenWindowServerKey) {
    struct Case {
        const char* name;
        const char* json;
        const char* error;
    } cases[] = {
        {"unknown Space", R"({"applications": [{"name": "A", "windows": [{"spaces": [2]}]}]})",
         "$.applications[0].windows[0].spaces: no Space 2"},
        {"Space id not whole",
         R"({"applications": [{"name": "A", "windows": [{"spaces": [1.5]}]}]})",
         "$.applications[0].windows[0].spaces[0]: expected a Space id (a whole number from 1)"},
        {"Space listed twice", R"({"spaces": [{"id": 3}, {"id": 3}]})",
         "$.spaces[1].id: Space 3 is listed twice"},
        {"Space without id", R"({"spaces": [{"onScreen": true}]})", "$.spaces[0].id: missing"},
        {"level out of range",
         R"({"applications": [{"name": "A", "windows": [{"level": 3000000000}]}]})",
         "$.applications[0].windows[0].level: expected a whole number from -2147483648 to "
         "2147483647"},
        {"bad colour", R"({"applications": [{"name": "A", "colour": "red"}]})",
         "$.applications[0].colour: expected a colour \"#rrggbb\""},
    };
    // Each malformed scenario fails, with a message naming the JSON path of the offending key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = sim::loadScenario(c.json);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, c.error);
    }
}

}  // namespace
