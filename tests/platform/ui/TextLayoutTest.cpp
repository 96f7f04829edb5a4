// Text in layout: rows aligned on their first baselines, one-line text cut to its frame at the
// end or in the middle (whole characters, the ellipsis inside the frame, any length of title),
// layout priority and fixed size.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/TextField.h"

namespace platform::ui {
namespace {

// Each test builds its host while the DeterministicRuntime member exists, and computes
// expectations with the same `font` the views use, so computed widths match the layout's own
// exactly.
class TextLayoutTest : public ::testing::Test {
  protected:
    platform::runtime::DeterministicRuntime runtime;
    const Font font = Font::system(11);

    // Looks up a tagged view through a fresh Inspector and returns its laid-out frame; the result
    // of find is dereferenced unchecked, so the tag must be present.
    CGRect frameOf(ViewHost& host, const char* tag) { return Inspector(host).find(tag)->frame(); }
};

TEST_F(TextLayoutTest, ALabelAndAFieldOfDifferentFontsShareTheirFirstBaseline) {
    const Font small = Font::system(10), large = Font::system(20);
    ViewHost host(hStackOnFirstBaseline(
        8, {verbatim("Name").font(small).tag("label"),
            textField("", Binding<std::string>::constant("Ada")).font(large).tag("field"),
            Shape::rectangle().fill(Paint::gray()).frame(10, 40).tag("box")}));
    host.setFrame({{0, 0}, {300, 100}});
    const CGRect label = frameOf(host, "label"), field = frameOf(host, "field");
    // A baseline is the frame's top plus the font's ascent, with y growing downward.
    const double labelBaseline = label.origin.y + typeface::metrics(small).ascent;
    const double fieldBaseline = field.origin.y + 3 + typeface::metrics(large).ascent;
    EXPECT_DOUBLE_EQ(labelBaseline, fieldBaseline);
    // The 10-point label has the smaller ascent, so its frame must start lower, at a greater y, to
    // meet the field's baseline.
    EXPECT_GT(label.origin.y, field.origin.y) << "the smaller text moved down";
    // The box has no text and so no baseline to align; it is expected at the same top as the
    // field.
    EXPECT_DOUBLE_EQ(frameOf(host, "box").origin.y, field.origin.y) << "no text: at the top";
}

TEST_F(TextLayoutTest, AOneLineTextIsCutToItsFrameWithTheEllipsisInside) {
    struct Case {
        const char* name;
        std::string title;
        double width;
        TruncationMode mode;
        std::string shown;  // "" when only checked to fit
        std::string starts, ends;
    };
    std::string decomposed;  // "é" as e and a combining acute, 40 times
    for (int i = 0; i < 40; ++i) decomposed += "e\xCC\x81";
    // The title of 100000 characters checks that cutting holds at any length; its only
    // expectations are the fit, "WWW" first and "W…" last.
    const std::string longTitle(100000, 'W');
    const Case cases[] = {
        {"fits as it is", "Mail", 100, TruncationMode::tail, "Mail", "", ""},
        {"cut at the end", "A rather long window title", 80, TruncationMode::tail, "", "A rather",
         "…"},
        {"cut in the middle", "Inbox – 1,204 messages unread", 90, TruncationMode::middle, "",
         "Inbox", "unread"},
        {"never splits a character and its accent", decomposed, 40, TruncationMode::tail, "",
         "e\xCC\x81", "e\xCC\x81…"},
        {"a hundred thousand characters", longTitle, 163, TruncationMode::tail, "", "WWW", "W…"},
        {"narrower than the ellipsis shows nothing", "Calendar", 3, TruncationMode::tail, "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host(verbatim(c.title)
                          .lineLimit(1)
                          .truncationMode(c.mode)
                          .font(font)
                          .frame(c.width, std::nullopt)
                          .tag("title"));
        // The host is 400 wide, wider than every case's frame width, so the text's own frame is
        // what cuts it.
        host.setFrame({{0, 0}, {400, 100}});
        const auto lines = Inspector(host).find("title")->shownLines();
        // lineLimit(1) must give exactly one shown line; the ASSERT ends the case before lines[0]
        // would be read out of range.
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_LE(typeface::width(line, font), c.width);
        if (!c.shown.empty()) {
            EXPECT_EQ(line, c.shown);
        }
        // An empty `starts` or `ends` checks nothing, since a substring of length zero always
        // equals "".
        EXPECT_EQ(line.substr(0, c.starts.size()), c.starts);
        // Guards the subtraction below, which on a shorter line would wrap around as std::size_t.
        ASSERT_GE(line.size(), c.ends.size());
        EXPECT_EQ(line.substr(line.size() - c.ends.size()), c.ends);
        if (c.mode == TruncationMode::middle) {
            // In middle mode the ellipsis must appear somewhere inside the line, not only at an
            // end.
            EXPECT_NE(line.find("…"), std::string::npos);
            // As many characters as fit: one more on the shorter side would not.
            EXPECT_GT(typeface::width(line, font) + typeface::width("W", font), c.width);
        }
        // When the frame is narrower than the ellipsis alone, the line must be empty; the check is
        // skipped for any case where the ellipsis fits.
        if (c.width < typeface::width("…", font)) {
            EXPECT_EQ(line, "");
        }
    }
}

TEST_F(TextLayoutTest, APriorityChildIsOfferedItsWidthFirstAndAFixedSizeTextIsNeverCut) {
    const std::string title = "Project notes for the meeting";
    // `full` is the title's uncut width in `font`; the row below is given exactly 40 more than
    // that.
    const double full = typeface::width(title, font);
    ViewHost host(
        vStack(0, HorizontalAlignment::leading,
               {hStack(0, VerticalAlignment::center,
                       {verbatim(title).lineLimit(1).font(font).tag("plain"),
                        verbatim(title).lineLimit(1).font(font).layoutPriority(1).tag("first")})
                    .frame(full + 40, std::nullopt),
                verbatim(title).font(font).fixedSize().tag("fixed").frame(50, std::nullopt)}));
    host.setFrame({{0, 0}, {400, 200}});
    // With spacing 0, the priority child is offered its whole width first, leaving (full + 40) −
    // full = 40 for "plain".
    EXPECT_DOUBLE_EQ(frameOf(host, "first").size.width, full);
    EXPECT_DOUBLE_EQ(frameOf(host, "plain").size.width, 40);
    // fixedSize keeps the text at its ideal width even inside a 50-wide frame, and shownLines
    // shows it as one uncut line.
    EXPECT_DOUBLE_EQ(frameOf(host, "fixed").size.width, full);
    EXPECT_EQ(Inspector(host).find("fixed")->shownLines(), std::vector<std::string>{title});
}

}  // namespace
}  // namespace platform::ui
