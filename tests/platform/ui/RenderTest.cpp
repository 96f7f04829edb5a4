// A few pixels of rendered views: shapes at 1 and 2 pixels per point, text ink, a symbol, a
// material over a backdrop, a field's text at its alignment, a bold run drawn as the same
// words set side by side. Never a whole golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/TextField.h"

namespace platform::ui {
namespace {

// The 40×20 frame holds the 20-point circle on the left and the symbol in the right 20 points, so
// (10,10) is the circle's centre and (30,10) the cross's.
TEST(Render, DrawsShapesAtBothScalesAndSymbolsWithTheirForeground) {
    platform::runtime::DeterministicRuntime runtime;
    ViewHost host(hStack(0, VerticalAlignment::center,
                         {Shape::circle().fill(Paint::rgb(1, 0, 0)).frame(20, 20),
                          systemImage("xmark")
                              .font(Font::system(20, FontWeight::heavy))
                              .foreground(Paint::black())}));
    host.setFrame({{0, 0}, {40, 20}});
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto image = host.render(scale);
        ASSERT_TRUE(image);
        // Pixel sizes scale with the factor: 40 points are 40 pixels at 1 and 80 at 2.
        EXPECT_EQ(image->width(), static_cast<std::size_t>(40 * scale));
        const auto centre = image->pixel(static_cast<std::size_t>(10 * scale),
                                         static_cast<std::size_t>(10 * scale));
        // Fields are in BGRA order, so {0,0,255,255} is opaque pure red, the circle's fill.
        EXPECT_EQ(centre, (platform::cf::PixelBGRA{0, 0, 255, 255}));
        const auto corner = image->pixel(0, 0);
        EXPECT_EQ(corner.a, 0) << "outside the circle";
        const auto cross = image->pixel(static_cast<std::size_t>(30 * scale),
                                        static_cast<std::size_t>(10 * scale));
        EXPECT_GT(cross.a, 200) << "the cross's centre";
    }
    EXPECT_TRUE(isKnownSymbol("arrow.up.left.and.arrow.down.right"));
    EXPECT_FALSE(isKnownSymbol("no.such.symbol"));
}

TEST(Render, AMaterialBlursAndTintsTheBackdrop) {
    platform::runtime::DeterministicRuntime runtime;
    // A backdrop half black, half white; a light ultra-thin material over the middle.
    std::vector<std::uint8_t> px(40 * 10 * 4, 0);
    for (std::size_t y = 0; y < 10; ++y)
        for (std::size_t x = 0; x < 40; ++x) {
            std::uint8_t v = x < 20 ? 0 : 255;
            std::uint8_t* p = &px[(y * 40 + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    // Row bytes 160 are 40 pixels times 4 bytes.
    Backdrop backdrop{platform::cf::Image::create(40, 10, 160, std::move(px)), {0, 0}, 1};
    ViewHost host(Shape::rectangle().fill(Material::ultraThin).frame(40, 10));
    host.setFrame({{0, 0}, {40, 10}});
    auto image = host.render(1, &backdrop);
    // Column 20 is the first white column, right on the edge, so a blur mixes black into it and
    // brings red between 60 and 230.
    const auto edge = image->pixel(20, 5);
    EXPECT_GT(edge.r, 60) << "blurred across the edge";
    EXPECT_LT(edge.r, 230);
    // Column 2 lies deep in the black half, away from the edge, so a value above 40 comes from the
    // material's light tint.
    EXPECT_GT(image->pixel(2, 5).r, 40) << "tinted lighter than the black behind";
}

TEST(Render, AFieldsTextStandsAtTheEdgeItsAlignmentAsksFor) {
    platform::runtime::DeterministicRuntime runtime;
    struct Case {
        const char* name;
        TextAlignment alignment;
        bool inkLeft, inkRight;
    };
    const Case cases[] = {
        {"leading", TextAlignment::leading, true, false},
        {"trailing", TextAlignment::trailing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldOptions options;
        options.alignment = c.alignment;
        // The constant "88" is short enough to sit in one quarter of the 120-point field.
        ViewHost host(textField("", Binding<std::string>::constant("88"), options));
        host.setFrame({{0, 0}, {120, 22}});
        auto image = host.render(1);
        ASSERT_TRUE(image);
        // Dark ink along the middle row, inside the bezel's left and right quarters.
        auto inkIn = [&](std::size_t from, std::size_t to) {
            for (std::size_t x = from; x < to; ++x)
                if (image->pixel(x, 11).r < 128) return true;
            return false;
        };
        EXPECT_EQ(inkIn(3, 30), c.inkLeft);
        EXPECT_EQ(inkIn(90, 117), c.inkRight);
    }
}

TEST(Render, ABoldRunIsDrawnInTheBoldFaceRightAfterThePlainTextBeforeIt) {
    platform::runtime::DeterministicRuntime runtime;
    const Font font = Font::system(13);
    // Each view is drawn top-leading in the same 200×20 frame at scale 2 and compared byte for
    // byte; a failed render gives an empty vector after recording the failure.
    auto bytes = [&](View view) {
        ViewHost host(view.font(font).frame(200, 20, alignment::topLeading));
        host.setFrame({{0, 0}, {200, 20}});
        const auto image = host.render(2);
        EXPECT_TRUE(image);
        return image ? std::vector<std::uint8_t>(image->bytes().begin(), image->bytes().end())
                     : std::vector<std::uint8_t>{};
    };
    TextNode facts;
    facts.text = "Click Request";
    // The run {6,13} covers "Request": "Click " is 6 characters and "Request" takes 7 more.
    facts.boldRuns = {{6, 13}};
    const auto run = bytes(makeNode(facts));
    EXPECT_EQ(run, bytes(hStack(0, VerticalAlignment::top,
                                {verbatim("Click "), verbatim("Request").font(font.bold())})));
    // The plain string must differ, so the bold run does change what is drawn.
    EXPECT_NE(run, bytes(verbatim("Click Request")));
    // A non-zero byte proves something was drawn, so the equality above is not between two blank
    // images.
    EXPECT_TRUE(std::any_of(run.begin(), run.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST(Render, AnImageIsDrawnInItsColoursWhateverItsPixelLayout) {
    platform::runtime::DeterministicRuntime runtime;
    namespace cf = platform::cf;
    // One opaque orange pixel in each layout; grey rows padded as a bitmap context pads them.
    struct Case {
        const char* name;
        cf::ImageRef image;
        cf::PixelBGRA shown;
    };
    // ARGB bytes {255,250,120,40} are alpha 255, red 250, green 120, blue 40, which read as BGRA
    // are {40,120,250,255}, the same as the first case; the grey row holds 64 bytes of 90 for one
    // pixel, drawn as opaque 90 grey.
    const std::vector<Case> cases = {
        {"BGRA",
         cf::Image::create(1, 1, 4, {40, 120, 250, 255}, cf::PixelFormat::bgra),
         {40, 120, 250, 255}},
        {"ARGB",
         cf::Image::create(1, 1, 4, {255, 250, 120, 40}, cf::PixelFormat::argb),
         {40, 120, 250, 255}},
        {"grey",
         cf::Image::create(1, 1, 64, std::vector<std::uint8_t>(64, 90), cf::PixelFormat::grey),
         {90, 90, 90, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        // A one-point frame at scale 1 makes the image's single pixel pixel (0,0) of the render.
        ViewHost host(image(c.image));  // at its natural size: one point
        host.setFrame({{0, 0}, {1, 1}});
        const auto drawn = host.render(1);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->pixel(0, 0), c.shown);
    }
}

}  // namespace
}  // namespace platform::ui
