// Layout of stacks, grids, spacers, frames, padding and layers against frames computed by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {
namespace {

// A gray rectangle of fixed size, so every stack, grid and padding figure below is plain
// arithmetic on w and h.
View box(double w, double h, const char* tag) {
    return Shape::rectangle().fill(Paint::gray()).frame(w, h).tag(tag);
}

struct Expected {
    const char* tag;
    // Expected frames are compared after subtracting the root's origin, whatever place the host
    // gives the root.
    CGRect frame;  // relative to the root view's frame
};

// Worked numbers: three 22-wide boxes 6 apart span 3·22+2·6=78, b at 28, c at 56; centring a
// 12-high box in 30 gives y 9; the 100 proposal leaves b at 100−20=80; 10+24+10=44 puts b at 34;
// padding gives 20+2·7=34 by 10+2·3=16.
TEST(Layout, PlacesChildrenWhereTheyWereComputedByHand) {
    struct Case {
        const char* name;
        std::function<View()> view;
        CGSize proposal;
        CGSize size;
        std::vector<Expected> frames;
    };
    const std::vector<Case> cases = {
        {"hStack of three 22-point circles 6 apart",
         [] {
             return hStack(6, VerticalAlignment::center,
                           {box(22, 22, "a"), box(22, 22, "b"), box(22, 22, "c")});
         },
         {300, 300},
         {78, 22},
         {{"a", {{0, 0}, {22, 22}}}, {"b", {{28, 0}, {22, 22}}}, {"c", {{56, 0}, {22, 22}}}}},
        {"hStack centres children vertically",
         [] {
             return hStack(8, VerticalAlignment::center, {box(12, 12, "a"), box(10, 30, "b")});
         },
         {300, 300},
         {30, 30},
         {{"a", {{0, 9}, {12, 12}}}, {"b", {{20, 0}, {10, 30}}}}},
        {"vStack aligned leading",
         [] {
             return vStack(10, HorizontalAlignment::leading, {box(40, 20, "a"), box(80, 30, "b")});
         },
         {200, 200},
         {80, 60},
         {{"a", {{0, 0}, {40, 20}}}, {"b", {{0, 30}, {80, 30}}}}},
        {"spacer takes what is left of the proposal",
         [] {
             return hStack(0, VerticalAlignment::center,
                           {box(30, 10, "a"), spacer(), box(20, 10, "b")});
         },
         {100, 50},
         {100, 10},
         {{"a", {{0, 0}, {30, 10}}}, {"b", {{80, 0}, {20, 10}}}}},
        {"fixed spacer",
         [] {
             return vStack(0, HorizontalAlignment::center,
                           {box(10, 10, "a"), fixedSpacer(24), box(10, 10, "b")});
         },
         {100, 100},
         {10, 44},
         {{"b", {{0, 34}, {10, 10}}}}},
        {"padding horizontal then vertical",
         [] {
             return box(20, 10, "inner").padding(kHorizontal, 7).padding(kVertical, 3).tag("outer");
         },
         {200, 200},
         {34, 16},
         {{"outer", {{0, 0}, {34, 16}}}, {"inner", {{7, 3}, {20, 10}}}}},
        {"grid of two fixed columns fills row by row",
         [] {
             // Columns 50 and 50 with spacing 12 make width 112; row one is max(30,20)=30 high,
             // row two starts at 30+12=42, total 72; a 40-wide box centres in its column at x 5,
             // and b, 20 high, at y (30−20)/2=5.
             return grid({GridColumn::fixed(50), GridColumn::fixed(50)}, 12, 12,
                         {box(40, 30, "a"), box(50, 20, "b"), box(40, 30, "c")});
         },
         {400, 400},
         {112, 72},
         {{"a", {{5, 0}, {40, 30}}}, {"b", {{62, 5}, {50, 20}}}, {"c", {{5, 42}, {40, 30}}}}},
        {"flexible frame takes the proposed width",
         [] {
             // An infinite maxWidth lets this frame take the whole 300-point proposal while the
             // 20-point height stays.
             FrameNode f;
             f.maxWidth = kInfinity;
             return color(Paint::red()).frame(20, 20).frame(f).tag("row");
         },
         {300, 100},
         {300, 20},
         {{"row", {{0, 0}, {300, 20}}}}},
        {"layered stack aligned top leading",
         [] {
             return zStack(alignment::topLeading, {box(50, 50, "a"), box(10, 10, "b")});
         },
         {100, 100},
         {50, 50},
         {{"b", {{0, 0}, {10, 10}}}}},
        {"background as large as the padded content",
         [] {
             // Padding 5 on each side makes 30×10 into 40×20, and the background capsule takes
             // that whole padded frame.
             return box(30, 10, "content")
                 .padding(5)
                 .background(Shape::capsule().fill(Paint::black()).tag("capsule"));
         },
         {200, 200},
         {40, 20},
         {{"capsule", {{0, 0}, {40, 20}}}, {"content", {{5, 5}, {30, 10}}}}},
        {"overlay in the top-leading corner with margins of 6",
         [] {
             // The fixed spacers of 6 on top and left push the row to (6,6), and the trailing
             // spacers soak up the rest of 163×130.
             return color(Paint::gray())
                 .frame(163, 130)
                 .overlay(vStack(0, HorizontalAlignment::leading,
                                 {fixedSpacer(6),
                                  hStack(0, VerticalAlignment::center,
                                         {fixedSpacer(6), box(52, 12, "row"), spacer()}),
                                  spacer()})
                              .frame(163, 130),
                          alignment::topLeading);
         },
         {400, 400},
         {163, 130},
         {{"row", {{6, 6}, {52, 12}}}}},
    };
    // One runtime serves every case; each case builds its own host from a fresh view.
    platform::runtime::DeterministicRuntime runtime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host(c.view());
        host.setFrame({{0, 0}, c.proposal});
        Inspector inspector(host);
        // The root's size is the layout's answer to the proposal, and its origin is the base the
        // tagged frames are measured from.
        const CGRect root = inspector.root()->frame();
        EXPECT_EQ(root.size, c.size);
        for (const Expected& e : c.frames) {
            SCOPED_TRACE(e.tag);
            auto found = inspector.find(e.tag);
            ASSERT_TRUE(found);
            CGRect f = found->frame();
            f.origin.x -= root.origin.x;
            f.origin.y -= root.origin.y;
            // describe prints the frame on failure, since a rectangle may not print readably by
            // itself.
            EXPECT_EQ(f, e.frame) << platform::cg::describe(f);
        }
    }
}

// The fitting size must be exactly box 9 plus spacing 4 plus the measured text width, so layout
// and measuring share one font.
TEST(Layout, FittingSizeIsTheIdealSizeAndTextMeasuresWithTheInstalledFont) {
    platform::runtime::DeterministicRuntime runtime;
    ViewHost host(
        hStack(4, VerticalAlignment::center,
               {box(9, 9, "a"),
                verbatim("Minimized").font(Font::system(10, FontWeight::medium)).tag("t")}));
    const CGSize fit = host.fittingSize();
    const double textWidth = typeface::width("Minimized", Font::system(10, FontWeight::medium));
    // Bounds of 30 to 70 points catch a text measured with no font or with a wildly wrong one.
    EXPECT_GT(textWidth, 30);
    EXPECT_LT(textWidth, 70);
    EXPECT_DOUBLE_EQ(fit.width, 9 + 4 + textWidth);
    EXPECT_FALSE(typeface::fontFile(Font::system(10, FontWeight::semibold)).empty())
        << "the DejaVu faces of fonts-dejavu-core are installed";
    // Regular and bold must resolve to different font files, or bold runs would draw in the plain
    // face.
    EXPECT_NE(typeface::fontFile(Font::system(10)),
              typeface::fontFile(Font::system(10, FontWeight::bold)));
}

// With lineLimit(1) the 80-wide text keeps exactly one line's height; without it the same title
// wraps past two lines.
TEST(Layout, SingleLineTextTruncatesToItsFrameAndWrappingTextGrowsInHeight) {
    platform::runtime::DeterministicRuntime runtime;
    const Font font = Font::system(11);
    const std::string title = "A rather long window title that does not fit";
    ViewHost host(
        vStack(0, HorizontalAlignment::center,
               {verbatim(title).lineLimit(1).font(font).frame(80, std::nullopt).tag("one"),
                verbatim(title).font(font).frame(80, std::nullopt).tag("wrapped")}));
    host.setFrame({{0, 0}, {300, 300}});
    Inspector inspector(host);
    const double line = typeface::metrics(font).lineHeight;
    EXPECT_DOUBLE_EQ(inspector.find("one")->frame().size.height, line);
    EXPECT_GT(inspector.find("wrapped")->frame().size.height, 2 * line);
}

TEST(Layout, ShadowsAndClipsAreReadFromWhereverTheViewIsAskedInTheChain) {
    platform::runtime::DeterministicRuntime runtime;
    // Two shadows applied in order, then a tag; the inner one is also asked from inside.
    const Shadow first{Paint::red(), 3, 0, 0}, second{Paint::blue(), 8, 0, 1};
    ViewHost host(Shape::rectangle()
                      .fill(Paint::gray())
                      .frame(40, 30)
                      .tag("inner")
                      .clipShape(Shape::roundedRectangle(6))
                      .shadow(first)
                      .shadow(second)
                      .tag("outer"));
    host.setFrame({{0, 0}, {100, 100}});
    Inspector inspector(host);
    // Asked from the outer tag, both shadows come back innermost first: 3, then 8.
    const auto outer = inspector.find("outer")->shadows();
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(outer[0].radius, 3) << "innermost first";
    EXPECT_EQ(outer[1].radius, 8);
    // The inner tag sits below both shadows, yet asking it gives the same two, so the chain is
    // read whichever tag is asked.
    const auto inner = inspector.find("inner")->shadows();
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].radius, 3);
    EXPECT_EQ(inner[1].radius, 8);
    const auto clip = inspector.find("outer")->clip();
    ASSERT_TRUE(clip);
    // The clip covers exactly the inner 40×30 frame it was applied to.
    EXPECT_EQ(clip->frame(), inspector.find("inner")->frame());
    EXPECT_EQ(inspector.find("outer")->clipShape(), Shape::roundedRectangle(6));
    EXPECT_FALSE(inspector.find("inner")->clip()) << "nothing clips below it";
}

}  // namespace
}  // namespace platform::ui
