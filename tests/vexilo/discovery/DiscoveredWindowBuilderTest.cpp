/*
 * Checks DiscoveredWindowBuilder on a simulated desktop. The tests cover how a screen-capture
 * window is matched to an accessibility element and how records are built from either source. They
 * also cover which display and Space a record names, and when a stored preview is reused instead
 * of a new capture taken. The fixture holds a shared repository the builder reads stored records
 * from, a log capture, and Mail with an Inbox window at (10, 20, 800, 600). listed(), candidate()
 * and captures() derive builder inputs from the world's current state and count capture calls in
 * its journal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/DiscoveredWindowBuilder.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace sck = platform::sck;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vexilo::CapturedWindow;

namespace {

class DiscoveredWindowBuilderTest : public testsupport::DesktopFixture {
  protected:
    // Looks the Mail process up by pid. Tests dereference the result, so Mail must still be
    // running.
    platform::appkit::NSRunningApplicationRef app() const {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
            mail);
    }

    // The window as the shareable content lists it.
    sck::SCWindow listed(CGWindowID id) const {
        // Mirrors the world's record of the window into a shareable-content window, so frame,
        // server title, layer and on-screen state follow whatever the test set up.
        const auto w = world.window(id);
        return sck::SCWindow({.windowID = id,
                              .frame = w->frame,
                              .title = w->serverTitle,
                              .windowLayer = w->layer,
                              .isOnScreen = world.windowServer().isOnScreen(id),
                              .owningApplication = sck::SCRunningApplication(mail, "Mail")});
    }

    vexilo::AXCandidate candidate(CGWindowID id) const {
        // Expects the id to be among Mail's window descriptors, since the found descriptor is
        // dereferenced unchecked.
        const auto descriptors = vexilo::windowDescriptorsForPid(mail);
        const auto d = std::ranges::find_if(
            descriptors, [id](const vexilo::CGWindowDescriptor& d) { return d.windowID() == id; });
        return {world.windowElement(id), id, *d};
    }

    std::size_t captures() const {
        // Counts capture calls recorded in the world's journal. A rise across a build shows that
        // the build tried to take a new preview.
        return std::ranges::count_if(world.journal(), [](const sim::JournalEntry& e) {
            return e.call == "CGSHWCaptureWindowList";
        });
    }

    std::shared_ptr<vexilo::WindowRepository> repository =
        std::make_shared<vexilo::WindowRepository>();
    // Built with default options and the same repository the preview test fills, so stored records
    // are visible to it. The repository must be declared above it to be initialised first.
    vexilo::DiscoveredWindowBuilder builder{repository, {}};
    testsupport::LogCapture log;
    // An empty id set, so no window is treated as fresh and previews are captured anew.
    const vexilo::DiscoveredWindowBuilder::WindowIDSet noneFresh;

    // Initialised before inbox, which opens its window in Mail.
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox =
        world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(10, 20, 800, 600)});
};

// Matching a screen-capture window to its accessibility window

TEST_F(DiscoveredWindowBuilderTest, MatchTakesTheGetWindowIdThenTitleThenGeometry) {
    const CGWindowID report = world.openWindow(
        mail, {.title = "Quarterly Report", .frame = cg::CGRectMake(700, 500, 400, 300)});
    const CGWindowID untitledA =
        world.openWindow(mail, {.title = "Untitled", .frame = cg::CGRectMake(200, 200, 500, 400)});
    const CGWindowID untitledB =
        world.openWindow(mail, {.title = "Untitled", .frame = cg::CGRectMake(600, 300, 500, 400)});
    const CGWindowID blank =
        world.openWindow(mail, {.title = "", .frame = cg::CGRectMake(900, 900, 300, 300)});
    constexpr CGWindowID kUnknown = 9999;  // a window none of the elements names

    // What the element's get-window call answers.
    enum class Direct { ownID, fails, zero };
    // One accessibility element offered to the matcher: the window it belongs to, how its
    // get-window call answers, and whether reading its position fails.
    struct Element {
        CGWindowID window;
        Direct direct = Direct::fails;
        bool positionFails = false;
    };
    // The cases fix the matcher's order. An element whose get-window call names the capture window
    // wins outright. Otherwise the first element matches whose title has the same words ignoring
    // case and order. Failing that, an element matches whose position and size each lie within 10
    // points. An element naming another window is skipped, while one whose call fails or answers 0
    // stays eligible. For example, (20, 10, 810, 590) against Inbox's (10, 20, 800, 600) is off by
    // exactly 10 on every side and matches, whereas a width of 810.5 is off by 10.5 and does not.
    struct Case {
        const char* name;
        CGWindowID id;
        std::optional<std::string> title;
        cg::CGRect frame;
        std::vector<Element> elements;
        std::optional<CGWindowID> match;
    } cases[] = {
        {"no elements", inbox, "Inbox", cg::CGRectMake(10, 20, 800, 600), {}, std::nullopt},
        {"the get-window id wins over an earlier title match",
         untitledB,
         "Inbox",
         cg::CGRectMake(0, 0, 1, 1),
         {{inbox}, {untitledB, Direct::ownID}},
         untitledB},
        {"a title in another case and word order",
         kUnknown,
         "report QUARTERLY",
         cg::CGRectMake(0, 0, 1, 1),
         {{inbox}, {report}},
         report},
        {"without a title, by geometry",
         kUnknown,
         std::nullopt,
         cg::CGRectMake(10, 20, 800, 600),
         {{report}, {inbox}},
         inbox},
        {"geometry off by exactly 10 points",
         kUnknown,
         std::nullopt,
         cg::CGRectMake(20, 10, 810, 590),
         {{inbox}},
         inbox},
        {"geometry off by 10.5 points",
         kUnknown,
         std::nullopt,
         cg::CGRectMake(10, 20, 810.5, 600),
         {{inbox}},
         std::nullopt},
        {"an unreadable position never matches by geometry",
         kUnknown,
         std::nullopt,
         cg::CGRectMake(10, 20, 800, 600),
         {{inbox, Direct::fails, true}},
         std::nullopt},
        {"an element naming another window is passed over",
         untitledB,
         "Untitled",
         cg::CGRectMake(600, 300, 500, 400),
         {{untitledA, Direct::ownID}},
         std::nullopt},
        {"an element whose get-window call fails stays eligible",
         untitledB,
         "Untitled",
         cg::CGRectMake(600, 300, 500, 400),
         {{untitledA, Direct::ownID}, {untitledB}},
         untitledB},
        {"an element whose get-window call answers 0 stays eligible",
         untitledB,
         "Untitled",
         cg::CGRectMake(0, 0, 1, 1),
         {{untitledA, Direct::zero}},
         untitledA},
        {"an empty title matches no title",
         kUnknown,
         "",
         cg::CGRectMake(0, 0, 1, 1),
         {{blank}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ax::AXUIElementRef> elements;
        for (const Element& e : c.elements) {
            auto element = world.windowElement(e.window);
            // Elements default to a failing get-window call, so only cases marked ownID let the
            // element name its own window.
            if (e.direct == Direct::fails) {
                world.accessibility().failAttribute(element, "_AXUIElementGetWindow",
                                                    ax::kAXErrorFailure);
            } else if (e.direct == Direct::zero) {
                // Answering 0 stands for "no window" and must not count as naming another window.
                world.accessibility().overrideAttribute(element, "_AXUIElementGetWindow",
                                                        cf::makeNumber(0));
            }
            // Without a readable position the element cannot be compared by geometry, even when
            // its frame would fit.
            if (e.positionFails) {
                world.accessibility().failAttribute(element, "AXPosition",
                                                    ax::kAXErrorCannotComplete);
            }
            elements.push_back(element);
        }
        // Only id, frame and title are given, which are the inputs the matcher compares.
        const sck::SCWindow window({.windowID = c.id, .frame = c.frame, .title = c.title});
        const auto match = builder.matchAXWindow(window, elements);
        // Stops the case when a match is missing or unexpected, because the element check below
        // would dereference an empty result.
        ASSERT_EQ(match.has_value(), c.match.has_value());
        if (c.match) {
            // Elements are compared by CFEqual against a freshly obtained element for the expected
            // window.
            EXPECT_TRUE(cf::CFEqual(*match, world.windowElement(*c.match)));
        }
        // The same windows' elements recur across cases, so their overrides are cleared to leave
        // the next case starting from normal answers.
        for (const auto& element : elements) {
            world.accessibility().clearOverride(element, "_AXUIElementGetWindow");
            world.accessibility().clearOverride(element, "AXPosition");
        }
    }
}

// Building from a screen-capture window

TEST_F(DiscoveredWindowBuilderTest, ScreenCaptureRecordNeedsACloseOrAMinimiseButton) {
    // A record is made when the matched window has a close button, a minimise button or both. It
    // is dropped only when both are missing.
    struct Case {
        const char* name;
        bool closeButton;
        bool minimizeButton;
        bool record;
    } cases[] = {
        {"both buttons", true, true, true},
        {"close button only", true, false, true},
        {"minimise button only", false, true, true},
        {"neither button", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the single expected line belongs to this case's window.
        log.clear();
        // A new window per case, titled with the case name, so the title match picks this window
        // and no other.
        const CGWindowID id = world.openWindow(
            mail,
            {.title = c.name, .closeButton = c.closeButton, .minimizeButton = c.minimizeButton});
        const auto record = builder.buildFromSCK(listed(id), *app(), noneFresh);
        EXPECT_EQ(record.has_value(), c.record);
        // The details line comes for every matched window, also one that is then dropped.
        const std::string details = "DEBUG SCK→AX match details [id=" + std::to_string(id) +
                                    ", role=AXWindow, subrole=AXStandardWindow, closeBtn=" +
                                    (c.closeButton ? "true" : "false") +
                                    ", minBtn=" + (c.minimizeButton ? "true" : "false") + "]";
        EXPECT_EQ(log.lines, std::vector<std::string>{details});
    }
}

TEST_F(DiscoveredWindowBuilderTest, ScreenCaptureRecordGivesNothingWithoutAnAccessibilityWindow) {
    SCOPED_TRACE("the window list cannot be read");
    // With the application's window list unreadable there are no elements to match, so no record
    // is built.
    world.accessibility().failAttribute(vexilo::application(mail), "AXWindows",
                                        ax::kAXErrorCannotComplete);
    EXPECT_FALSE(builder.buildFromSCK(listed(inbox), *app(), noneFresh));
    // Cleared so the second half fails only because nothing matches.
    world.accessibility().clearOverride(vexilo::application(mail), "AXWindows");

    SCOPED_TRACE("no element matches");
    // Id 9999, title and frame belong to no Mail window, so no get-window, title or geometry match
    // is possible.
    const sck::SCWindow stranger({.windowID = 9999,
                                  .frame = cg::CGRectMake(1000, 700, 300, 200),
                                  .title = "Elsewhere",
                                  .isOnScreen = true});
    EXPECT_FALSE(builder.buildFromSCK(stranger, *app(), noneFresh));
    // Inbox still builds afterwards, showing the stranger failed for its own sake and not because
    // of leftover failures.
    EXPECT_TRUE(builder.buildFromSCK(listed(inbox), *app(), noneFresh));
}

TEST_F(DiscoveredWindowBuilderTest, ScreenCaptureRecordTakesTitleAndGeometryFromTheCaptureWindow) {
    // Hiding the owner must show up as isOwnerHidden without turning isVisible off, since
    // visibility comes from the capture window.
    world.hide(mail);
    const auto element = world.windowElement(inbox);
    // The minimised flag is read from the element, not from the capture window.
    world.accessibility().overrideAttribute(element, "AXMinimized", cf::makeBoolean(true));
    // Within 10 points of the accessibility frame, and with a title of its own.
    const sck::SCWindow window({.windowID = inbox,
                                .frame = cg::CGRectMake(14, 24, 804, 596),
                                .title = "Inbox — 3 unread",
                                .isOnScreen = true});
    const auto record = builder.buildFromSCK(window, *app(), noneFresh);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id(), inbox);
    EXPECT_EQ(record->title(), "Inbox — 3 unread");
    EXPECT_EQ(record->bounds(), cg::CGRectMake(14, 24, 804, 596));
    EXPECT_TRUE(record->isVisible());  // from the capture window, although the owner is hidden
    EXPECT_TRUE(record->isMinimized());
    EXPECT_FALSE(record->isFullscreen());
    EXPECT_TRUE(record->isOwnerHidden());
    EXPECT_EQ(record->ownerPID(), mail);
    EXPECT_EQ(record->ownerBundleID(), "com.example.mail");
    EXPECT_TRUE(cf::CFEqual(record->axElement(), element));
    EXPECT_TRUE(cf::CFEqual(record->appAxElement(), vexilo::application(mail)));
    EXPECT_TRUE(cf::CFEqual(record->closeButton(), world.closeButtonElement(inbox)));
    EXPECT_EQ(record->subrole(), "AXStandardWindow");
    // Display and Space come from the fixture's default desktop, as the display and Space test
    // below spells out.
    EXPECT_EQ(record->owningDisplayID(), 1u);
    EXPECT_EQ(record->desktopSpace(), sim::kDesktopSpace);

    SCOPED_TRACE("a capture window without a title");
    // The same frame but no title, to show the builder does not borrow the accessibility title.
    const sck::SCWindow untitled({.windowID = inbox, .frame = window.frame(), .isOnScreen = true});
    const auto withoutTitle = builder.buildFromSCK(untitled, *app(), noneFresh);
    ASSERT_TRUE(withoutTitle);
    EXPECT_EQ(withoutTitle->title(), std::nullopt);  // the accessibility title is not used
}

// Building from an accessibility candidate

TEST_F(DiscoveredWindowBuilderTest, AccessibilityRecordFallsBackOnTheWindowServerTitle) {
    // Per case: how the element's title read fails (absent means no error), whether it yields a
    // value, the server title to offer, and the expected record title. A readable title wins, any
    // failure or missing value falls back on the server title, and with neither title the record
    // has none.
    struct Case {
        const char* name;
        std::optional<ax::AXError> titleError;  // absent: "AXTitle" has no value
        bool readable;
        std::optional<std::string> serverTitle;
        std::optional<std::string> title;
    } cases[] = {
        {"readable title", std::nullopt, true, "Server", "Inbox"},
        {"title cannot complete", ax::kAXErrorCannotComplete, false, "Server", "Server"},
        {"title read fails", ax::kAXErrorFailure, false, "Server", "Server"},
        {"title without a value", std::nullopt, false, "Server", "Server"},
        {"neither title", ax::kAXErrorFailure, false, std::nullopt, std::nullopt},
    };
    const auto element = world.windowElement(inbox);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass so the previous case's server title cannot leak into this one.
        world.windowServer().setServerTitle(inbox, c.serverTitle);
        if (c.titleError) {
            // A failing read, with the error code the case names.
            world.accessibility().failAttribute(element, "AXTitle", *c.titleError);
        } else if (!c.readable) {
            // A read that succeeds with no value, which must fall back like a failure.
            world.accessibility().overrideAttribute(element, "AXTitle", nullptr);
        }
        const auto record =
            builder.buildFromAX(candidate(inbox), *app(), vexilo::application(mail), noneFresh);
        EXPECT_EQ(record.title(), c.title);
        // Cleared so the next case starts with a readable title.
        world.accessibility().clearOverride(element, "AXTitle");
    }
}

TEST_F(DiscoveredWindowBuilderTest, AccessibilityRecordTakesGeometryFromTheDescriptor) {
    // No close or minimise button, which would drop a screen-capture record but not an
    // accessibility one.
    const CGWindowID palette = world.openWindow(mail, {.title = "Palette",
                                                       .frame = cg::CGRectMake(30, 40, 300, 200),
                                                       .closeButton = false,
                                                       .minimizeButton = false});
    // Minimised, so the record must be invisible and minimised.
    world.minimize(palette);
    const auto passElement = vexilo::application(mail);
    const auto record = builder.buildFromAX(candidate(palette), *app(), passElement, noneFresh);
    // Always a record, buttons or not.
    EXPECT_EQ(record.id(), palette);
    EXPECT_EQ(record.bounds(), cg::CGRectMake(30, 40, 300, 200));
    EXPECT_FALSE(record.isVisible());
    EXPECT_TRUE(record.isMinimized());
    // No close button element exists, so the record holds none.
    EXPECT_EQ(record.closeButton(), nullptr);
    EXPECT_EQ(record.appAxElement(), passElement);  // the pass's own element
    EXPECT_TRUE(cf::CFEqual(record.axElement(), world.windowElement(palette)));
}

// Fields both builders fill alike

TEST_F(DiscoveredWindowBuilderTest, RecordsNameTheWindowsDisplayAndFirstSpace) {
    // Two displays side by side: the main one spans x 0 to 1512 and the second starts at 1512.
    world.displays().setDisplays(
        {cg::CGRectMake(0, 0, 1512, 982), cg::CGRectMake(1512, 0, 1920, 1080)});
    // A second Space that is not on screen, to check which of a window's Spaces is reported.
    const sim::SpaceID other = world.windowServer().addSpace({.onScreen = false});
    // A frame at x 1400 with width 800 spans 1400 to 2200, crossing the display border, and is
    // reported on display 1. A frame at (-5000, -5000) lies on neither display and has no display.
    // With no Space list a window sits in the default desktop Space. Given a list, the first entry
    // is reported, and an empty list gives none.
    struct Case {
        const char* name;
        cg::CGRect frame;
        std::optional<std::vector<sim::SpaceID>> spaces;
        std::optional<vexilo::DisplayID> display;
        std::optional<vexilo::SpaceID> space;
    } cases[] = {
        {"on the main display", cg::CGRectMake(100, 100, 800, 600), std::nullopt, 1u,
         sim::kDesktopSpace},
        {"on the second display", cg::CGRectMake(2000, 100, 800, 600), std::nullopt, 2u,
         sim::kDesktopSpace},
        {"across both: the first display", cg::CGRectMake(1400, 100, 800, 600), std::nullopt, 1u,
         sim::kDesktopSpace},
        {"on no display", cg::CGRectMake(-5000, -5000, 800, 600), std::nullopt, std::nullopt,
         sim::kDesktopSpace},
        {"the first of two Spaces", cg::CGRectMake(100, 100, 800, 600),
         std::vector<sim::SpaceID>{other, sim::kDesktopSpace}, 1u, other},
        {"in no Space", cg::CGRectMake(100, 100, 800, 600), std::vector<sim::SpaceID>{}, 1u,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own window so geometry and Spaces do not carry over between cases.
        const CGWindowID id =
            world.openWindow(mail, {.title = c.name, .frame = c.frame, .spaces = c.spaces});
        // Both builders are checked on the same window and must agree on display and Space.
        const auto fromAX =
            builder.buildFromAX(candidate(id), *app(), vexilo::application(mail), noneFresh);
        EXPECT_EQ(fromAX.owningDisplayID(), c.display);
        EXPECT_EQ(fromAX.desktopSpace(), c.space);
        const auto fromSCK = builder.buildFromSCK(listed(id), *app(), noneFresh);
        ASSERT_TRUE(fromSCK);
        EXPECT_EQ(fromSCK->owningDisplayID(), c.display);
        EXPECT_EQ(fromSCK->desktopSpace(), c.space);
    }
}

// Timeline: the stored record is created at t0 and last used at t1, its preview is dated t2, and
// now is 5 s after t2. The clock does not move inside the loop, so new records and new captures
// are dated now.
TEST_F(DiscoveredWindowBuilderTest, PreviewIsTheStoredOneWhileFreshElseANewCapture) {
    // The stored record: created at t0, last used at t1, preview taken at t2.
    const rt::Date t0 = rt::currentDate();
    runtime.advance(1s);
    const rt::Date t1 = rt::currentDate();
    auto fields =
        builder.buildFromAX(candidate(inbox), *app(), vexilo::application(mail), noneFresh)
            .fields();
    fields.creationTime = t0;
    fields.lastInteractionTime = t1;
    // Built from a real accessibility record, with only the two times overwritten so they can be
    // told apart from now.
    const CapturedWindow stored(fields);
    runtime.advance(1s);
    const rt::Date t2 = rt::currentDate();
    // A filled 4x4 image, compared by value to tell the stored preview from a new capture.
    const auto storedImage = cf::Image::filled(4, 4, {1, 2, 3, 255});
    runtime.advance(5s);
    const rt::Date now = rt::currentDate();

    enum class Image { stored, fresh, none };
    struct Case {
        const char* name;
        bool inStore;
        bool freshID;
        bool captureFails;
        bool headless;
        Image image;
    } cases[] = {
        {"fresh id: the stored preview, no capture", true, true, false, false, Image::stored},
        {"fresh id without a stored record", false, true, false, false, Image::none},
        {"any other id: a new capture", true, false, false, false, Image::fresh},
        {"a failed capture: the stored preview", true, false, true, false, Image::stored},
        {"a failed capture without a stored record", false, false, true, false, Image::none},
        {"a headless service: the stored preview", true, false, false, true, Image::stored},
        {"a headless service without a stored record", false, false, false, true, Image::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied per case so a stored record is present only where the case asks for one.
        repository->removeAllEntries();
        if (c.inStore) {
            // The record is stored first, then updated in place to carry the preview and its
            // timestamp.
            repository->storeDiscovered(mail, vexilo::WindowSet{stored});
            repository->updateWindows(mail, [&](vexilo::WindowSet& windows) {
                CapturedWindow copy = *windows.begin();
                copy.setCachedPreview(storedImage);
                copy.setPreviewTimestamp(t2);
                windows = vexilo::WindowSet{copy};
            });
        }
        // Makes capturing Inbox fail for this case. It is cleared at the end of the loop.
        if (c.captureFails) world.capture().fail(inbox);
        const vexilo::DiscoveredWindowBuilder::WindowIDSet fresh =
            c.freshID ? vexilo::DiscoveredWindowBuilder::WindowIDSet{inbox} : noneFresh;
        // A separate builder per case, because the headless option is fixed at construction.
        const vexilo::DiscoveredWindowBuilder service(repository, {.headless = c.headless});

        // Capture calls are counted around the screen-capture build only, so the count reflects
        // that build alone.
        const auto beforeSCK = captures();
        const auto fromSCK = service.buildFromSCK(listed(inbox), *app(), fresh);
        const bool sckCaptured = captures() > beforeSCK;
        const auto fromAX =
            service.buildFromAX(candidate(inbox), *app(), vexilo::application(mail), fresh);
        ASSERT_TRUE(fromSCK);
        for (const CapturedWindow& record : {*fromSCK, fromAX}) {
            // Creation and last-interaction times come from the stored record when there is one,
            // otherwise both are now.
            EXPECT_EQ(record.creationTime(), c.inStore ? t0 : now);
            EXPECT_EQ(record.lastInteractionTime(), c.inStore ? t1 : now);
            // A fresh id or a failed or barred capture falls back on the stored preview. Without a
            // stored record there is no preview and no timestamp. A new capture replaces the
            // stored image and is dated now.
            switch (c.image) {
                case Image::stored:
                    EXPECT_EQ(record.cachedPreview(), storedImage);
                    EXPECT_EQ(record.previewTimestamp(), t2);
                    break;
                case Image::fresh:
                    EXPECT_NE(record.cachedPreview(), nullptr);
                    EXPECT_NE(record.cachedPreview(), storedImage);
                    EXPECT_EQ(record.previewTimestamp(), now);
                    break;
                case Image::none:
                    EXPECT_EQ(record.cachedPreview(), nullptr);
                    EXPECT_EQ(record.previewTimestamp(), std::nullopt);
                    break;
            }
        }
        // A capture is attempted exactly when the id is not fresh and the service may capture.
        EXPECT_EQ(sckCaptured, !c.freshID && !c.headless);
        // Cleared so the next case's capture is not made to fail.
        world.capture().clearFailure(inbox);
    }
}

}  // namespace
