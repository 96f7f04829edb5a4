/*
 * Tests the layer that reaches windows through private window-server and accessibility calls, run
 * against the simulated desktop of DesktopFixture. The fixture's journal records each such call,
 * so tests can count the remote-token ids a probe tried, and timeOf reports how long the calls
 * took at the latencies the tests set. BridgeTest opens four Mail windows, and their subroles and
 * Spaces decide which path finds each one: the AXWindows list, the probe over element ids 0 to
 * 999, or both. Other tests cover the CaptureOptions bit set, the remote-token byte layout,
 * window-id reads, Spaces, levels, titles and window capture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/ax/AXRemoteToken.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGSWindowServer.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RemoteTokenTap.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using vexilo::CaptureOptions;

using platform::cg::CGWindowID;

namespace {

// bit11 and bit9 are 0x800 and 0x200, so their union is 0xA00, built at compile time.
TEST(CaptureOptions, MembersCombineAsBitsAndBehaveAsASet) {
    constexpr CaptureOptions capture{CaptureOptions::bit11, CaptureOptions::bit9};
    static_assert(capture.rawValue == 0xA00);
    EXPECT_EQ(CaptureOptions::bit8.rawValue, 0x100u);
    EXPECT_EQ(CaptureOptions::bit19.rawValue, 0x80000u);
    EXPECT_EQ(capture, CaptureOptions::bit11 | CaptureOptions::bit9);
    EXPECT_TRUE(capture.contains(CaptureOptions::bit9));
    EXPECT_TRUE(CaptureOptions::bit9.isSubset(capture));
    EXPECT_TRUE(capture.isSuperset(CaptureOptions::bit11));
    EXPECT_TRUE(capture.isDisjoint(CaptureOptions::bit8));
    EXPECT_EQ(capture.intersection(CaptureOptions{CaptureOptions::bit9, CaptureOptions::bit8}),
              CaptureOptions::bit9);
    EXPECT_EQ(capture.symmetricDifference(CaptureOptions::bit9), CaptureOptions::bit11);
    EXPECT_TRUE(CaptureOptions{}.isEmpty());

    // insert returns whether the member was new along with it; update returns the member it
    // replaced, or nullopt when absent, and adds it either way; remove returns nullopt when
    // nothing was there. Only bit19 is left at the end.
    CaptureOptions set;
    EXPECT_EQ(set.insert(CaptureOptions::bit8), std::pair(true, CaptureOptions::bit8));
    EXPECT_EQ(set.insert(CaptureOptions::bit8), std::pair(false, CaptureOptions::bit8));
    EXPECT_EQ(set.update(CaptureOptions::bit8), CaptureOptions::bit8);
    EXPECT_EQ(set.update(CaptureOptions::bit19), std::nullopt);
    EXPECT_EQ(set.remove(CaptureOptions::bit8), CaptureOptions::bit8);
    EXPECT_EQ(set.remove(CaptureOptions::bit8), std::nullopt);
    EXPECT_EQ(set, CaptureOptions::bit19);
}

// Twenty bytes: the pid in four little-endian bytes, four zero bytes, four fixed magic bytes, then
// the 64-bit element id little-endian; 412 is 0x19C, hence 9C 01 00 00.
TEST(RemoteToken, HoldsPidZeroMagicAndElementIdLittleEndian) {
    const vexilo::RemoteToken expected = {0x9C, 0x01, 0x00, 0x00,  // 412
                                          0x00, 0x00, 0x00, 0x00,  //
                                          0x6F, 0x63, 0x6F, 0x63,  // magic
                                          0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(vexilo::makeRemoteToken(412, 0x1122334455667788ULL), expected);
    // A negative pid is written in two's complement: -2 becomes FE FF FF FF.
    const auto negative = vexilo::makeRemoteToken(-2, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(negative.begin(), negative.begin() + 4),
              (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

// Members are built in declaration order, so Mail is launched before its windows open; elsewhere
// lies on a Space that does not show, prefs is a dialog, panel a floating window.
class BridgeTest : public testsupport::DesktopFixture {
  protected:
    // Each remote-token element created leaves a journal entry whose name holds the element id in
    // decimal; these come back in call order.
    std::vector<std::uint64_t> tokenIDsTried() const {
        std::vector<std::uint64_t> ids;
        for (const auto& e : world.journal()) {
            if (e.call == "_AXUIElementCreateWithRemoteToken") ids.push_back(std::stoull(e.name));
        }
        return ids;
    }

    testsupport::LogCapture log;
    std::vector<std::string>& logged = log.lines;
    pid_t mail = world.launchApp({.name = "Mail", .pid = 412});
    sim::SpaceID hiddenSpace = world.windowServer().addSpace({});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID elsewhere = world.openWindow(
        mail, {.title = "Elsewhere", .spaces = std::vector<sim::SpaceID>{hiddenSpace}});
    CGWindowID prefs =
        world.openWindow(mail, {.title = "Prefs", .subrole = std::string("AXDialog")});
    CGWindowID panel =
        world.openWindow(mail, {.title = "Panel", .subrole = std::string("AXFloatingWindow")});
};

TEST_F(BridgeTest, TokenElementNamesTheSameWindowAsTheListedElement) {
    // An element made from Mail's pid and inbox's object id must equal the element the
    // accessibility layer lists for inbox.
    const auto element = vexilo::makeRemoteAXElement(mail, world.window(inbox)->objectID);
    ASSERT_TRUE(element);
    EXPECT_TRUE(cf::CFEqual(element, world.windowElement(inbox)));
    EXPECT_FALSE(vexilo::makeRemoteAXElement(9999, 1));  // no such process
}

TEST_F(BridgeTest, TokenOfTheWrongLengthOrWithoutTheMagicMakesNoElement) {
    auto token = vexilo::makeRemoteToken(mail, 1);
    // The valid token as raw bytes, so single bytes can be cut, added or changed.
    std::vector<std::uint8_t> bytes(token.begin(), token.end());
    EXPECT_TRUE(ax::_AXUIElementCreateWithRemoteToken(cf::makeData(bytes)));
    auto shorter = bytes;
    shorter.pop_back();
    EXPECT_FALSE(ax::_AXUIElementCreateWithRemoteToken(cf::makeData(shorter)));
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ax::_AXUIElementCreateWithRemoteToken(cf::makeData(longer)));
    auto noMagic = bytes;
    // Byte 9 lies inside the magic at bytes 8 to 11.
    noMagic[9] = 0x64;
    EXPECT_FALSE(ax::_AXUIElementCreateWithRemoteToken(cf::makeData(noMagic)));
    EXPECT_FALSE(ax::_AXUIElementCreateWithRemoteToken(nullptr));
}

TEST_F(BridgeTest, ProbeTriesIdsZeroTo999AndKeepsStandardWindowsAndDialogsInIdOrder) {
    const auto found = vexilo::probeRemoteTokenWindows(mail);
    const auto ids = tokenIDsTried();
    // Each element id from 0 to 999 is tried once, in ascending order.
    ASSERT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.front(), 0u);
    EXPECT_EQ(ids.back(), 999u);
    EXPECT_TRUE(std::ranges::is_sorted(ids));
    // Buttons and the floating panel are reached too, and dropped by their subrole.
    ASSERT_EQ(found.size(), 3u);
    // Results follow id order: inbox, elsewhere, prefs, even though elsewhere is on a hidden
    // Space.
    EXPECT_TRUE(cf::CFEqual(found[0], world.windowElement(inbox)));
    EXPECT_TRUE(cf::CFEqual(found[1], world.windowElement(elsewhere)));
    EXPECT_TRUE(cf::CFEqual(found[2], world.windowElement(prefs)));
}

TEST_F(BridgeTest, ProbeDropsElementsWithoutASubroleOrWithAnotherOne) {
    // A subrole fails to match when absent, not a string, or a different string; panel is dropped
    // anyway, so nothing is left.
    world.accessibility().overrideAttribute(world.windowElement(inbox), "AXSubrole", nullptr);
    world.accessibility().overrideAttribute(world.windowElement(prefs), "AXSubrole",
                                            cf::makeNumber(1));
    world.accessibility().overrideAttribute(world.windowElement(elsewhere), "AXSubrole",
                                            cf::makeString("AXStandardWindowX"));
    EXPECT_TRUE(vexilo::probeRemoteTokenWindows(mail).empty());
}

TEST_F(BridgeTest, ProbeSkipsOneIdThatCannotCompleteAndGoesOn) {
    // One failed read drops only that id: the other windows are still found, every id is still
    // tried and nothing is logged.
    world.accessibility().failAttribute(world.windowElement(inbox), "AXSubrole",
                                        ax::kAXErrorCannotComplete);
    const auto found = vexilo::probeRemoteTokenWindows(mail);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(cf::CFEqual(found[0], world.windowElement(elsewhere)));
    EXPECT_EQ(tokenIDsTried().size(), 1000u);
    EXPECT_TRUE(logged.empty());
}

// Every call waits out six seconds; ids 0 to 4 make five in a row, so the probe ends after 5 × 6 s
// = 30 s and logs the last id tried.
TEST_F(BridgeTest, ProbeStopsAfterFiveTimeoutsInARowAndLogsItOnce) {
    world.hang(mail);
    const auto cost = timeOf([&] { EXPECT_TRUE(vexilo::probeRemoteTokenWindows(mail).empty()); });
    EXPECT_EQ(tokenIDsTried().size(), 5u);
    EXPECT_EQ(cost, 5 * 6s);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "DEBUG Remote token probe stopped: application not answering [pid=412, elementID=4]");
}

TEST_F(BridgeTest, TimeoutsThatAreNotInARowDoNotStopTheProbe) {
    // Object ids 1 to 4 belong to `inbox` and its buttons; 5 is `elsewhere`, which answers.
    for (auto element :
         {world.windowElement(inbox), world.closeButtonElement(inbox),
          world.minimizeButtonElement(inbox), world.zoomButtonElement(inbox),
          world.closeButtonElement(elsewhere), world.minimizeButtonElement(elsewhere),
          world.zoomButtonElement(elsewhere), world.windowElement(prefs)}) {
        // These CannotComplete reads count toward the run: ids 1 to 4 fail and 5 answers,
        // resetting it; the next four fail again. No run reaches five, so all 1,000 ids are tried
        // and only elsewhere is kept.
        world.accessibility().failAttribute(element, "AXSubrole", ax::kAXErrorCannotComplete);
    }
    const auto found = vexilo::probeRemoteTokenWindows(mail);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(cf::CFEqual(found[0], world.windowElement(elsewhere)));
    EXPECT_EQ(tokenIDsTried().size(), 1000u);
}

TEST_F(BridgeTest, StopEndsTheProbeOfASlowApplicationWithinOneCall) {
    // Mail answers every call in 300 ms, well under the time-out: all 1,000 ids take minutes.
    world.setLatency(mail, 300ms);
    struct Case {
        const char* name;
        bool stoppedBefore;                   // the stop comes before the probe starts
        std::optional<std::uint64_t> stopAt;  // or as it makes this id
        std::size_t idsTried;
        std::vector<CGWindowID> found;
    };
    // Without a stop, 1,000 ids at 300 ms take 300 s. A stop made as id 5 is created still lets
    // ids 0 to 5 be read, 6 × 300 ms = 1.8 s, keeping elsewhere. A token already stopped tries
    // nothing and costs nothing.
    const Case cases[] = {
        {"without a stop every id is tried", false, std::nullopt, 1000, {inbox, elsewhere, prefs}},
        // Object ids 1 to 4 are `inbox` and its buttons, 5 is `elsewhere`: the id in hand is
        // still read, the next is never made.
        {"a stop during an id ends the probe after it", false, 5, 6, {inbox, elsewhere}},
        {"a stop before the probe tries no id", true, std::nullopt, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the journal makes each case count only its own ids.
        world.clearJournal();
        std::stop_source stop;
        if (c.stoppedBefore) stop.request_stop();
        // The tap sees each id as its token is made; an empty stopAt never compares equal, so the
        // first case never stops.
        testsupport::RemoteTokenTap tap([&](std::uint64_t id) {
            if (id == c.stopAt) stop.request_stop();
        });
        std::vector<ax::AXUIElementRef> found;
        const auto cost =
            timeOf([&] { found = vexilo::probeRemoteTokenWindows(mail, stop.get_token()); });
        EXPECT_EQ(tokenIDsTried().size(), c.idsTried);
        // One read per id tried, each 300 ms; nothing after the stop.
        EXPECT_EQ(cost, static_cast<int>(c.idsTried) * 300ms);
        ASSERT_EQ(found.size(), c.found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_TRUE(cf::CFEqual(found[i], world.windowElement(c.found[i])));
        }
    }
}

TEST_F(BridgeTest, AllWindowsHoldEachWindowOnceFromTheListAndTheProbe) {
    // The list holds inbox, prefs and panel; elsewhere is reached only by the probe, panel only by
    // the list, since the probe drops floating windows.
    const auto listed = vexilo::windows(vexilo::application(mail)).value().value();
    ASSERT_EQ(listed.size(), 3u);  // `elsewhere` is on a Space that does not show
    const auto all = vexilo::allAXWindowsEntry(mail);
    // The three listed and the hidden one, with no copies of those the probe also reaches.
    ASSERT_EQ(all.size(), 4u);
    // Windows both paths reach must appear once, compared with CFEqual.
    for (CGWindowID id : {inbox, elsewhere, prefs, panel}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(std::ranges::count_if(
                      all, [&](const auto& e) { return cf::CFEqual(e, world.windowElement(id)); }),
                  1);
    }
}

TEST_F(BridgeTest, AllWindowsKeepTheProbeWhenTheListCannotComplete) {
    // With the list failing, the probe's three windows still come back; after Mail quits, both
    // paths find nothing.
    world.accessibility().failAttribute(vexilo::application(mail), "AXWindows",
                                        ax::kAXErrorCannotComplete);
    EXPECT_EQ(vexilo::allAXWindows(mail).size(), 3u);
    world.quit(mail);
    EXPECT_TRUE(vexilo::allAXWindows(mail).empty());
}

TEST_F(BridgeTest, WindowIdOfAnElementIsAbsentForZeroOrAFailedCall) {
    // axWindowID treats a window number of zero as absent, while windowID passes the raw zero
    // through; a failed call is absent too.
    EXPECT_EQ(vexilo::axWindowID(world.windowElement(inbox)), inbox);
    world.accessibility().overrideAttribute(world.windowElement(inbox), "_AXUIElementGetWindow",
                                            cf::makeNumber(0));
    EXPECT_EQ(vexilo::axWindowID(world.windowElement(inbox)), std::nullopt);
    EXPECT_EQ(vexilo::windowID(world.windowElement(inbox)).value(), 0u);
    world.accessibility().failAttribute(world.windowElement(inbox), "_AXUIElementGetWindow",
                                        ax::kAXErrorCannotComplete);
    EXPECT_EQ(vexilo::axWindowID(world.windowElement(inbox)), std::nullopt);
}

TEST_F(BridgeTest, SpacesLevelAndTitleOfAWindow) {
    const auto connection = vexilo::mainConnectionID();
    EXPECT_NE(connection, 0u);
    world.windowServer().setWindowSpaces(inbox, {3, 1});
    // Spaces come back in the order given, 3 before 1, not sorted; another connection id gets
    // none.
    EXPECT_EQ(vexilo::spacesForWindow(connection, inbox), (std::vector<vexilo::SpaceID>{3, 1}));
    EXPECT_TRUE(vexilo::spacesForWindow(connection + 1, inbox).empty());
    world.windowServer().overrideWindowServerCall(
        "CGSCopySpacesForWindows", inbox, cf::makeArray({cf::makeNumber(4), cf::makeString("5")}));
    // One entry that is not a number empties the whole result.
    EXPECT_TRUE(vexilo::spacesForWindow(connection, inbox).empty());
    // An entry of all ones is dropped and the valid 4 kept.
    world.windowServer().overrideWindowServerCall(
        "CGSCopySpacesForWindows", inbox,
        cf::makeArray({cf::makeNumber(4), cf::makeNumber(~std::uint64_t{0})}));
    EXPECT_EQ(vexilo::spacesForWindow(connection, inbox), (std::vector<vexilo::SpaceID>{4}));
    world.windowServer().failWindowServerCall("CGSCopySpacesForWindows", inbox,
                                              cg::kCGErrorFailure);
    // A failed call also yields no Spaces.
    EXPECT_TRUE(vexilo::spacesForWindow(connection, inbox).empty());

    const CGWindowID floating = world.openWindow(mail, {.title = "Float", .level = 3});
    // The level is passed through, negative values included; a failed call gives 0.
    EXPECT_EQ(vexilo::windowLevel(connection, floating), 3);
    world.windowServer().overrideWindowServerCall("CGSGetWindowLevel", floating,
                                                  cf::makeNumber(-20));
    EXPECT_EQ(vexilo::windowLevel(connection, floating), -20);
    world.windowServer().failWindowServerCall("CGSGetWindowLevel", floating, cg::kCGErrorFailure);
    EXPECT_EQ(vexilo::windowLevel(connection, floating), 0);

    world.windowServer().setServerTitle(inbox, "Inbox – 3 unread");
    // A title comes back as stored; no title, a non-string value or a failed call all give
    // nullopt.
    EXPECT_EQ(vexilo::windowTitleProperty(connection, inbox), "Inbox – 3 unread");
    world.windowServer().setServerTitle(inbox, std::nullopt);
    EXPECT_EQ(vexilo::windowTitleProperty(connection, inbox), std::nullopt);
    world.windowServer().overrideWindowServerCall("CGSCopyWindowProperty", inbox,
                                                  cf::makeNumber(1));
    EXPECT_EQ(vexilo::windowTitleProperty(connection, inbox), std::nullopt);
    world.windowServer().failWindowServerCall("CGSCopyWindowProperty", inbox, cg::kCGErrorFailure);
    EXPECT_EQ(vexilo::windowTitleProperty(connection, inbox), std::nullopt);
}

TEST_F(BridgeTest, CaptureGivesOneDrawnImagePerWindowAndNothingForAnEmptyList) {
    const auto connection = vexilo::mainConnectionID();
    world.clearJournal();
    // An empty list returns nullopt before any window-server call, so the journal stays empty.
    EXPECT_EQ(vexilo::captureWindowList(connection, {}, CaptureOptions::bit11), std::nullopt);
    EXPECT_TRUE(world.journal().empty());

    const std::vector<CGWindowID> ids = {inbox, prefs};
    // Both windows go into one CGSHWCaptureWindowList call with options 0xa00, bit11 | bit9, and
    // each returns an 800 × 600 image.
    const auto images =
        vexilo::captureWindowList(connection, ids, {CaptureOptions::bit11, CaptureOptions::bit9});
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0]->width(), 800u);
    EXPECT_EQ((*images)[0]->height(), 600u);
    const auto journal = world.journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].call, "CGSHWCaptureWindowList");
    EXPECT_EQ(journal[0].name, "options=0xa00");

    // One failing window makes the whole capture return nullopt.
    world.capture().fail(inbox);
    const std::vector<CGWindowID> one = {inbox};
    EXPECT_EQ(vexilo::captureWindowList(connection, one, CaptureOptions::bit11), std::nullopt);
    world.capture().clearFailure(inbox);
    // The general 250 ms and inbox's own 1 s add up: capturing inbox alone costs 1250 ms.
    world.capture().setLatency(250ms);
    world.capture().setLatency(inbox, 1s);
    const auto cost = timeOf(
        [&] { EXPECT_TRUE(vexilo::captureWindowList(connection, one, CaptureOptions::bit11)); });
    EXPECT_EQ(cost, 1250ms);
}

}  // namespace
