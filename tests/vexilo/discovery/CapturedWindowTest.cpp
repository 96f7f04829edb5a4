/*
 * Checks CapturedWindow's value and identity behaviour on a simulated desktop. Records of one
 * window compare and hash alike even when title or state flags differ. The same id with another
 * owner or another element compares unequal. Copies change independently, and the running
 * application lookup follows the owner's lifetime. The fixture launches Mail with an Inbox window
 * before each test, and record() wraps that window's element.
 */
#include "vexilo/discovery/CapturedWindow.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/AXElementAccess.h"

using vexilo::CapturedWindow;

namespace {

class CapturedWindowTest : public testsupport::DesktopFixture {
protected:
    // Fills a record with a fixed bundle id and 640x480 bounds, taking the element the world hands
    // out for the id and the application element of the owner pid, so only id, owner and title
    // vary between calls.
    CapturedWindow record(sim::CGWindowID id, pid_t owner, std::optional<std::string> title) {
        return CapturedWindow({
            .id = id,
            .title = std::move(title),
            .ownerBundleID = "com.example.mail",
            .ownerPID = owner,
            .bounds = platform::cg::CGRectMake(0, 0, 640, 480),
            .axElement = world.windowElement(id),
            .appAxElement = vexilo::application(owner),
        });
    }

    // Members initialise in declaration order, and inbox needs mail's pid, so mail must stay
    // declared first.
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    sim::CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
};

TEST_F(CapturedWindowTest, RecordsOfOneWindowAreEqualWhateverElseDiffers) {
    CapturedWindow a = record(inbox, mail, "Inbox");
    CapturedWindow b = record(inbox, mail, "Inbox (3)");  // a separately obtained element
    b.setIsMinimized(true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<CapturedWindow>{}(a), std::hash<CapturedWindow>{}(b));
    // Two equal records collapse into one set entry, which needs equality and hashing to agree.
    std::unordered_set<CapturedWindow> set{a, b};
    EXPECT_EQ(set.size(), 1u);
}

TEST_F(CapturedWindowTest, SameIdOfAnotherOwnerIsUnequalButHashesAlike) {
    CapturedWindow a = record(inbox, mail, "Inbox");
    // b keeps a's id and element but has an owner pid one higher, so the owner takes part in
    // equality but not in the hash.
    CapturedWindow b({.id = inbox, .ownerPID = mail + 1, .axElement = a.axElement()});
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<CapturedWindow>{}(a), std::hash<CapturedWindow>{}(b));
    const auto other = world.openWindow(mail, {.title = "Drafts"});
    // c keeps a's id and owner but carries the Drafts window's element, so the element takes part
    // in equality too.
    CapturedWindow c({.id = inbox, .ownerPID = mail, .axElement = world.windowElement(other)});
    EXPECT_NE(a, c) << "another window's element";
}

TEST_F(CapturedWindowTest, NewRecordHasNoPreviewAndCopiesAreIndependent) {
    CapturedWindow a = record(inbox, mail, "Inbox");
    EXPECT_EQ(a.cachedPreview(), nullptr);
    EXPECT_EQ(a.previewTimestamp(), std::nullopt);
    EXPECT_EQ(a.owningDisplayID(), std::nullopt);
    EXPECT_EQ(a.desktopSpace(), std::nullopt);
    CapturedWindow copy = a;
    copy.setIsOwnerHidden(true);
    copy.setPreviewTimestamp(runtime.clock().date());
    EXPECT_FALSE(a.isOwnerHidden());
    EXPECT_EQ(a.previewTimestamp(), std::nullopt);
}

TEST_F(CapturedWindowTest, RunningApplicationIsAbsentOnceTheOwnerQuit) {
    CapturedWindow a = record(inbox, mail, "Inbox");
    const auto app = a.runningApplication();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->processIdentifier(), mail);
    EXPECT_EQ(app->localizedName(), "Mail");
    // The lookup is answered again after the quit, not kept from when the record was built.
    world.quit(mail);
    EXPECT_EQ(a.runningApplication(), nullptr);
}

}  // namespace
