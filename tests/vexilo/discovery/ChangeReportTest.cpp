/*
 * Checks computeChangeReport, which sorts two sets of window records into added records, removed
 * ids and modified records. The tests fix which field changes count as modifications, how titles
 * are compared, and how added and removed follow ids. window() and edited() build records with one
 * owner and one element per id, so each case differs from its base only in the field it edits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/discovery/ChangeReport.h"

namespace {

using testsupport::makeRecord;
using vexilo::CapturedWindow;
using vexilo::computeChangeReport;
using vexilo::WindowSet;

// One owner pid for every record, so records with the same id are treated as the same window
// unless the element differs.
constexpr pid_t kPid = 501;

CapturedWindow window(platform::cg::CGWindowID id, std::optional<std::string> title = "Inbox") {
    return makeRecord({.id = id, .pid = kPid, .title = std::move(title)});
}

// A changed copy of `base`: same id, owner and element.
CapturedWindow edited(const CapturedWindow& base,
                      const std::function<void(CapturedWindow::Fields&)>& edit) {
    CapturedWindow::Fields fields = base.fields();
    edit(fields);
    return CapturedWindow(std::move(fields));
}

TEST(ChangeReport, VisiblePropertiesMakeModificationsAndOtherFieldsDoNot) {
    const CapturedWindow base = window(7);
    struct Case {
        const char* name;
        CapturedWindow after;
        bool modified;
    };
    // The state flags are changed through setters on copies of base, so id, owner and element stay
    // as in base.
    CapturedWindow minimised = base;
    minimised.setIsMinimized(true);
    CapturedWindow fullScreen = base;
    fullScreen.setIsFullscreen(true);
    CapturedWindow hidden = base;
    hidden.setIsOwnerHidden(true);
    CapturedWindow withPreview = base;
    withPreview.setCachedPreview(platform::cf::Image::filled(2, 2, {}));
    // The first six cases change something visible and must report one modification. The rest
    // change only fields the report ignores. In the last case, origin x 810 with width -800
    // standardises to origin 10 with width 800, the same rectangle as before, so it is not a move.
    const std::vector<Case> cases = {
        {"title changed", edited(base, [](auto& f) { f.title = "Drafts"; }), true},
        {"title gone", edited(base, [](auto& f) { f.title.reset(); }), true},
        {"bounds moved", edited(base, [](auto& f) { f.bounds.origin.x += 1; }), true},
        {"minimised", minimised, true},
        {"full screen", fullScreen, true},
        {"owner hidden", hidden, true},
        {"only visibility", edited(base, [](auto& f) { f.isVisible = false; }), false},
        {"only bundle id", edited(base, [](auto& f) { f.ownerBundleID = "com.other"; }), false},
        {"only Space and display",
         edited(base, [](auto& f) { f.desktopSpace = 3, f.owningDisplayID = 2; }), false},
        {"only times",
         edited(base, [](auto& f) { f.lastInteractionTime += std::chrono::hours(1); }), false},
        {"only preview", withPreview, false},
        // The same rectangle written with a negative width.
        {"same rectangle unstandardised",
         edited(base, [](auto& f) { f.bounds = platform::cg::CGRectMake(810, 20, -800, 600); }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Before and after each hold one record of id 7, so a change can show only as a
        // modification, never as an addition or removal.
        const auto report = computeChangeReport({base}, {c.after});
        EXPECT_EQ(report.modified().size(), c.modified ? 1u : 0u);
        EXPECT_TRUE(report.added().empty());
        EXPECT_TRUE(report.removed().empty());
    }
}

// Composed and decomposed forms of the same accented text are equal. Letter case still matters,
// and an absent title is not an empty one.
TEST(ChangeReport, TitlesCompareAsUnicodeTextAndAbsentDiffersFromEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> before, after;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"composed and decomposed", "Caf\u00e9", "Cafe\u0301", true},
        {"both absent", std::nullopt, std::nullopt, true},
        {"absent to empty", std::nullopt, "", false},
        {"case differs", "inbox", "Inbox", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexilo::optionalTextsEqual(c.before, c.after), c.equal);
        // The report must agree with optionalTextsEqual, raising a change exactly when the titles
        // differ.
        const auto report = computeChangeReport({window(7, c.before)}, {window(7, c.after)});
        EXPECT_EQ(report.hasChanges(), !c.equal);
    }
}

TEST(ChangeReport, AddedAndRemovedFollowTheIdsOfBothStates) {
    const CapturedWindow kept = window(1), gone = window(2), fresh = window(3);
    // A second record of window 3 with another element: both are new records of a new id.
    const CapturedWindow freshTwin = makeRecord({.id = 3, .pid = kPid, .objectID = 99});
    const auto report = computeChangeReport({kept, gone}, {kept, fresh, freshTwin});
    EXPECT_EQ(report.added(), (WindowSet{fresh, freshTwin}));
    // Removed holds ids, not records: only id 2 is missing from the after state.
    EXPECT_EQ(report.removed(), (std::unordered_set<platform::cg::CGWindowID>{2}));
    EXPECT_TRUE(report.modified().empty());
    EXPECT_TRUE(report.hasChanges());
    // The empty report is the baseline with no changes.
    EXPECT_FALSE(vexilo::ChangeReport::empty().hasChanges());
}

}  // namespace
