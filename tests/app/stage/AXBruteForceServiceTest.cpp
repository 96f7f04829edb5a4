/*
 * Tests how AXBruteForceService builds accessibility elements from remote tokens, one per object
 * id of a process, and keeps only the window elements. The fixture launches Mail with three
 * windows, one of them only on an added Space. Each test measures how far a walk went by counting
 * the token-creating calls in the journal. The cases cover the token's bytes, listing, lookup by
 * window number, early stops on repeated cannot-complete answers or a hung application, and a
 * missing SkyLight function.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/stage/AXBruteForceService.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "tests/app/stage/StageFixture.h"

namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::AXBruteForceService;

class AXBruteForceServiceTest : public testsupport::StageFixture {
  protected:
    // Each token walk makes one element per id it tries, so this count shows where a walk stopped.
    int tokensMade() const { return count("_AXUIElementCreateWithRemoteToken"); }

    // A fresh element for one object of the process, as a token would make it.
    ax::AXUIElementRef object(std::uint64_t id) const { return ax::AXUIElement::make(mail, id); }

    pid_t mail = world.launchApp({.name = "Mail"});
    // Objects 1 to 4 (the window and its three buttons), 5 to 8, 9 to 12.
    sim::SpaceID other = world.windowServer().addSpace({});
    // Members initialise in declaration order, so these windows get the object ids the comment
    // above gives; reordering them would shift every token count the tests expect.
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
    // Away exists only on the added Space, so finding it shows the walk reaches windows that are
    // not on the current Space.
    CGWindowID away =
        world.openWindow(mail, {.title = "Away", .spaces = std::vector<sim::SpaceID>{other}});
};

// The token for a process id and an element id must equal this exact 20-byte sequence; any change
// to its layout or byte order fails here.
TEST_F(AXBruteForceServiceTest, TokenNamesTheProcessTheMagicAndTheElementLittleEndian) {
    const std::array<std::uint8_t, 20> expected = {
        0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0,    0x6F, 0x63,
        0x6F, 0x63, 0x11, 0x10, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A,
    };
    EXPECT_EQ(AXBruteForceService::remoteToken(0x01020304, 0x0A0B0C0D0E0F1011), expected);
}

// The added AXSheet element belongs to Mail but must not be listed, because only window-role
// elements are kept.
TEST_F(AXBruteForceServiceTest, ListsOnlyWindowElementsInElementIDOrder) {
    ASSERT_TRUE(world.accessibility().addElement(mail, {.role = "AXSheet"}));
    const auto elements = AXBruteForceService::elementsForProcess(mail);

    ASSERT_EQ(elements.size(), 3u);
    EXPECT_TRUE(cf::CFEqual(elements[0], world.windowElement(inbox)));
    EXPECT_TRUE(cf::CFEqual(elements[1], world.windowElement(drafts)));
    EXPECT_TRUE(cf::CFEqual(elements[2], world.windowElement(away)));
    EXPECT_EQ(tokensMade(), 1000);  // the whole range, when nothing stops it
}

TEST_F(AXBruteForceServiceTest, FindsAWindowOnAnotherSpaceAndStopsThere) {
    // The lookup compares each element's window number with away's and returns at the first match
    // instead of walking the whole range.
    ax::AXUIElementRef found = AXBruteForceService::elementForWindow(away, mail);

    ASSERT_TRUE(found);
    EXPECT_TRUE(cf::CFEqual(found, world.windowElement(away)));
    // Ids 0 to 9: the window is object 9.
    EXPECT_EQ(tokensMade(), 10);
    // The element outlives the walk that released the others.
    cf::TypeRef title;
    EXPECT_EQ(ax::AXUIElementCopyAttributeValue(found, ax::kAXTitleAttribute, &title),
              ax::kAXErrorSuccess);
    EXPECT_TRUE(cf::CFEqual(title, cf::makeString("Away")));
}

// Matching takes the first element in id order, not the best one: drafts (objects 5 to 8) comes
// before away (9), so drafts is returned.
TEST_F(AXBruteForceServiceTest, FirstElementWithTheWindowNumberWins) {
    // The drafts element claims to be the window on the other Space too.
    world.accessibility().overrideAttribute(world.windowElement(drafts), "_AXUIElementGetWindow",
                                            cf::makeNumber(away));
    EXPECT_TRUE(cf::CFEqual(AXBruteForceService::elementForWindow(away, mail),
                            world.windowElement(drafts)));
}

TEST_F(AXBruteForceServiceTest, AnswersNothingForAnUnknownWindowAfterTheWholeRange) {
    // An unknown window number walks all 1000 ids and ends with null.
    EXPECT_EQ(AXBruteForceService::elementForWindow(99999, mail), nullptr);
    EXPECT_EQ(tokensMade(), 1000);
}

// Any other answer resets the run. In the first case, 1 to 4 fail, 5 answers and resets the run, 6
// to 8 fail, and 9 is away: ids 0 to 9 make 10 tokens. In the second case, 1 to 5 fail and the
// walk gives up after id 5: 6 tokens.
TEST_F(AXBruteForceServiceTest, StopsAfterFiveCannotCompleteAnswersInARow) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> failing;  // objects whose role cannot complete
        bool found;
        int tokens;
    };
    const std::vector<Case> cases = {
        {"four in a row, an answer, three more", {1, 2, 3, 4, 6, 7, 8}, true, 10},
        {"five in a row", {1, 2, 3, 4, 5}, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto id : c.failing) {
            world.accessibility().failAttribute(object(id), ax::kAXRoleAttribute,
                                                ax::kAXErrorCannotComplete);
        }
        // Clears the journal so that each case counts only its own tokens.
        world.clearJournal();
        EXPECT_EQ(AXBruteForceService::elementForWindow(away, mail) != nullptr, c.found);
        EXPECT_EQ(tokensMade(), c.tokens);
        // Restores the roles so that the next case starts from working objects.
        for (auto id : c.failing)
            world.accessibility().clearOverride(object(id), ax::kAXRoleAttribute);
    }
}

// Every call to the hung Mail times out after 2 s, and each walk gives up after five in a row. Two
// walks make 10 tokens, and 10 x 2 s = 20 s as timeOf measures it.
TEST_F(AXBruteForceServiceTest, HungApplicationCostsFiveTimeOutsNotAThousand) {
    ax::AXUIElementSetMessagingTimeout(ax::AXUIElementCreateSystemWide(), 2.0f);
    world.hang(mail);
    const auto took = timeOf([&] {
        EXPECT_EQ(AXBruteForceService::elementForWindow(away, mail), nullptr);
        EXPECT_TRUE(AXBruteForceService::elementsForProcess(mail).empty());
    });
    EXPECT_EQ(tokensMade(), 10);
    EXPECT_EQ(took, 20s);
}

TEST_F(AXBruteForceServiceTest, WithoutTheRemoteTokenFunctionNothingIsMade) {
    struct Case {
        const char* name;
        bool framework;
        bool function;
    };
    for (const Case& c : {Case{"no framework", false, true}, Case{"no function", true, false}}) {
        SCOPED_TRACE(c.name);
        world.skyLight().setAvailable(c.framework);
        world.skyLight().setFunctionAvailable("_AXUIElementCreateWithRemoteToken", c.function);
        // The loader is built after the switches so that it sees them. Both calls must give up
        // before making any element.
        const vistrel::SkyLightLoader loader;
        EXPECT_EQ(AXBruteForceService::elementForWindow(away, mail, loader), nullptr);
        EXPECT_TRUE(AXBruteForceService::elementsForProcess(mail, loader).empty());
        EXPECT_EQ(tokensMade(), 0);
    }
}

}  // namespace
