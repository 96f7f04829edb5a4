// Bold runs of a text: the `**` markers that make them, the runs kept whole and in range, and a
// text with runs measured, wrapped and cut with its runs in the bold face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {
namespace {

// `styled` with its runs between `**` markers again, to state expectations as they are marked.
std::string marked(const StyledText& styled) {
    std::string out;
    // forEachPiece walks the text split at run boundaries; each bold piece gets its own pair of
    // markers, so an expectation like "**Req…ase**" describes a single bold piece.
    forEachPiece(styled.text, styled.bold, [&](std::string_view piece, bool bold) {
        if (bold) out += "**";
        out += piece;
        if (bold) out += "**";
    });
    return out;
}

View styled(const std::string& markedText) {
    // Markers are parsed away and the byte ranges they enclosed become the node's bold runs, so
    // the view receives the same runs the parser reports.
    StyledText parsed = parseBoldMarkers(markedText);
    TextNode facts;
    facts.text = std::move(parsed.text);
    facts.boldRuns = std::move(parsed.bold);
    return makeNode(std::move(facts));
}

TEST(TextRuns, MarkersPairUpIntoRunsOfTheTextShownWithoutThem) {
    struct Case {
        const char* name;
        std::string marked;
        std::string shown;
        std::vector<TextRange> bold;
    };
    // Ranges are half-open byte offsets into the shown text: "a **b** c **dd**" shows "a b c dd"
    // with b at [2,3) and dd at [6,8); an unmatched or left-over marker stays as literal text, and
    // an empty pair vanishes without a run.
    const Case cases[] = {
        {"no markers", "Plain text", "Plain text", {}},
        {"one run", "Click **Request Access** now", "Click Request Access now", {{6, 20}}},
        {"two runs", "a **b** c **dd**", "a b c dd", {{2, 3}, {6, 8}}},
        {"an unmatched marker stays as written", "a **b", "a **b", {}},
        {"a marker left over after a pair", "**a** b **c", "a b **c", {{0, 1}}},
        {"an empty pair is removed and makes no run", "a **** b", "a  b", {}},
        {"runs at the start and at the end",
         "**Start** and **end**",
         "Start and end",
         {{0, 5}, {10, 13}}},
        {"multi-byte characters inside and before a run",
         "Grüße **Straße** ok",
         "Grüße Straße ok",
         {{8, 15}}},
        {"a run beginning at a combining accent takes its whole character",
         "e**\xCC\x81x**",
         "e\xCC\x81x",
         {{0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Offsets count UTF-8 bytes: in "Grüße " the ü and ß take two bytes each, so the run
        // "Straße", also 7 bytes, spans [8,15).
        const StyledText parsed = parseBoldMarkers(c.marked);
        EXPECT_EQ(parsed.text, c.shown);
        // In the combining-accent case the run's start moves back to the whole character, so it
        // begins at 0 and covers the entire shown text.
        EXPECT_EQ(parsed.bold, c.bold);
    }
}

TEST(TextRuns, ATextViewKeepsItsRunsInRangeWholeAndInOrder) {
    struct Case {
        const char* name;
        std::vector<TextRange> given;
        std::vector<TextRange> kept;
    };
    // Runs are sorted, overlapping or touching ones merged, cut to the 10-byte text, and empty or
    // reversed ones dropped: {0,3} and {2,5} merge into {0,5}, which stays apart from {6,9}
    // because 5 < 6; {7,40} is cut to {7,10}, and {12,20}, starting past the end, is dropped.
    const Case cases[] = {
        {"out of order and overlapping", {{6, 9}, {0, 3}, {2, 5}}, {{0, 5}, {6, 9}}},
        {"touching runs join", {{0, 2}, {2, 4}}, {{0, 4}}},
        {"past the end is cut, beyond it dropped", {{7, 40}, {12, 20}}, {{7, 10}}},
        {"empty and reversed runs dropped", {{3, 3}, {5, 1}}, {}},
    };
    // One runtime serves all cases; each case builds its own host, so no runs carry over between
    // them.
    platform::runtime::DeterministicRuntime runtime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextNode facts;
        facts.text = "0123456789";
        facts.boldRuns = c.given;
        ViewHost host(makeNode(facts).tag("text"));
        host.setFrame({{0, 0}, {400, 40}});
        EXPECT_EQ(Inspector(host).find("text")->boldRuns(), c.kept);
        // Runs change only the face, never the shown text, and 400 is wide enough to keep it on
        // one line.
        EXPECT_EQ(Inspector(host).find("text")->shownLines(), std::vector<std::string>{facts.text});
    }
}

class TextRunsLayoutTest : public ::testing::Test {
  protected:
    platform::runtime::DeterministicRuntime runtime;
    const Font font = Font::system(13);
    // The bold face of the same 13-point font, used to predict the width of bold runs.
    const Font bold = font.bold();
};

TEST_F(TextRunsLayoutTest, ABoldRunMeasuresInTheBoldFace) {
    ViewHost host(vStack(0, HorizontalAlignment::leading,
                         {verbatim("Click Request Access").tag("plain"),
                          styled("Click **Request Access**").tag("run")})
                      .font(font));
    host.setFrame({{0, 0}, {400, 100}});
    Inspector inspector(host);
    const double run = inspector.find("run")->frame().size.width;
    // The bold glyphs are wider, so the same words take more room with a run than without.
    EXPECT_GT(run, inspector.find("plain")->frame().size.width);
    // The view's width is the plain width of "Click " plus the bold width of the run: each range
    // is measured in its own face.
    EXPECT_DOUBLE_EQ(run,
                     typeface::width("Click ", font) + typeface::width("Request Access", bold));
    EXPECT_EQ(inspector.find("run")->text(), "Click Request Access");
}

TEST_F(TextRunsLayoutTest, ARunCrossingALineBreakIsBoldOnBothLinesAndBreaksAtItsBoldWidth) {
    const std::string paragraph = "Click **Request Access** and go.";
    // Wide enough for the first three words in plain text, not with two of them bold.
    const double width = typeface::width("Click Request Access", font) + 1;
    // Guards the premise: if the part-bold words fit anyway, the break below would not show that
    // wrapping uses the bold width.
    ASSERT_GT(typeface::width("Click ", font) + typeface::width("Request Access", bold), width);
    ViewHost host(styled(paragraph).font(font).frame(width, std::nullopt).tag("body"));
    host.setFrame({{0, 0}, {400, 200}});
    auto body = Inspector(host).find("body");
    std::vector<std::string> lines;
    for (const StyledText& line : body->shownStyledLines()) lines.push_back(marked(line));
    // The break falls inside the run, after "Request", and "Access" keeps its bold on the second
    // line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Click **Request**", "**Access** and go."}));
    // Two lines, each one lineHeight of the font.
    EXPECT_DOUBLE_EQ(body->frame().size.height, 2 * typeface::metrics(font).lineHeight);
}

TEST_F(TextRunsLayoutTest, ACutLineKeepsItsRunsAndTheEllipsisTakesTheFaceOfWhatItStandsFor) {
    struct Case {
        const char* name;
        std::string line;
        TruncationMode mode;
        std::string shown;  // marked
    };
    const Case cases[] = {
        {"cut inside the run", "Click **Request Access**", TruncationMode::tail, "Click **Requ…**"},
        {"cut in plain text after the run", "**Request** access now", TruncationMode::tail,
         "**Request** acc…"},
        {"cut in the middle of two runs", "**Request** access **please**", TruncationMode::middle,
         "**Req…ase**"},
        {"cut at the head of plain text", "plain **bold end**", TruncationMode::head, "…**d end**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected line is given marked; parsing it yields both its text and its runs for
        // measuring.
        const StyledText expected = parseBoldMarkers(c.shown);
        // Just room for the expected line: one more character would not fit.
        const double width = typeface::width(expected.text, expected.bold, font) + 0.1;
        ViewHost host(styled(c.line)
                          .font(font)
                          .lineLimit(1)
                          .truncationMode(c.mode)
                          .frame(width, std::nullopt)
                          .tag("line"));
        host.setFrame({{0, 0}, {400, 40}});
        const auto lines = Inspector(host).find("line")->shownStyledLines();
        ASSERT_EQ(lines.size(), 1u);
        // The expected strings show the ellipsis's face: bold when cut inside the run or between
        // two runs, plain after the plain "acc" and in front of "d end" at the head.
        EXPECT_EQ(marked(lines[0]), c.shown);
    }
}

}  // namespace
}  // namespace platform::ui
