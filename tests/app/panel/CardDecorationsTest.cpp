// The card decorations through the inspector: the control cluster in its three styles, the
// minimised badge and the three placeholders, with their numbers; and a handful of pixels of a
// rendered cluster.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/panel/MinimizedBadge.h"
#include "app/panel/Placeholders.h"
#include "app/panel/WindowControlButtons.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Inspector.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/WindowedView.h"

namespace vistrel {
namespace {

namespace ui = platform::ui;
using namespace std::chrono_literals;
using Kind = WindowControlButtons::Kind;

// card() builds a 200 by 130 backdrop with the button cluster on top. host() puts any view in a
// window of the application, so pointer moves and clicks travel through the machine. pressed
// records each callback by name, in order.
class CardDecorationsTest : public testsupport::DesktopFixture {
  protected:
    // A card-sized area with hover of its own, and the cluster 6 points from its top-left
    // corner, as the card places it.
    ui::View card(WindowControlButtonStyle style) {
        WindowControlButtons cluster{style, [this] { pressed.push_back("close"); },
                                     [this] { pressed.push_back("minimize"); },
                                     [this] { pressed.push_back("zoom"); }};
        // The empty onHover makes the backdrop track the pointer on its own. The glyph test then
        // shows that pointer over the backdrop alone does not count as over the row.
        return ui::zStack(ui::alignment::topLeading,
                          {ui::color(ui::Paint::gray()).frame(200, 130).onHover([](bool) {}),
                           ui::component(cluster).padding(ui::kLeading, 6).padding(ui::kTop, 6)});
    }
    // The view in a window of the application, which the pointer reaches through the machine.
    ui::ViewHost& host(ui::View view) {
        // The previous windowed view is destroyed before the new one is made, so only one window
        // is live at a time.
        view_.reset();
        view_ = std::make_unique<testsupport::WindowedView>(world, runtime, std::move(view),
                                                            platform::cg::CGSize{200, 130});
        return view_->host();
    }
    std::vector<std::string> glyphs() {
        std::vector<std::string> out;
        ui::Inspector inspector(view_->host());
        // Glyphs are collected in close, minimise, zoom order. A button with no glyph view is
        // skipped, so the list is empty when no glyphs are drawn.
        for (Kind k : {Kind::close, Kind::minimize, Kind::zoom}) {
            auto g = inspector.find(std::string("controlButton.") + WindowControlButtons::name(k) +
                                    ".glyph");
            if (g) out.push_back(*g->symbol());
        }
        return out;
    }
    platform::cg::CGPoint centreOf(const std::string& tag) {
        // The centre of the tagged view, in the coordinates that moveTo() and click() take.
        const auto f = ui::Inspector(view_->host()).find(tag)->frame();
        return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }

    std::unique_ptr<testsupport::WindowedView> view_;
    std::vector<std::string> pressed;
};

TEST_F(CardDecorationsTest, RowsSpan78PointsClassicAnd52TrafficLightWithTheirSpacing) {
    struct Case {
        const char* name;
        WindowControlButtonStyle style;
        double width, height, spacing;
    };
    // The row width is three buttons plus two gaps. Classic is 3 × 22 + 2 × 6 = 78. Traffic light
    // is 3 × 12 + 2 × 8 = 52.
    const Case cases[] = {
        {"classic", WindowControlButtonStyle::classic, 78, 22, 6},
        {"traffic light", WindowControlButtonStyle::trafficLight, 52, 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host(card(c.style));
        auto row = ui::Inspector(view_->host()).find("controlButtons");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->frame(), (platform::cg::CGRect{{6, 6}, {c.width, c.height}}));
        EXPECT_EQ(row->spacing(), c.spacing);
        auto zoom = ui::Inspector(view_->host()).find("controlButton.zoom");
        // Zoom starts two button-plus-gap steps past the 6-point inset: 6 + 2 × 28 = 62 for
        // classic, and 6 + 2 × 20 = 46 for traffic light.
        EXPECT_DOUBLE_EQ(zoom->frame().origin.x, 6 + 2 * (c.height + c.spacing));
    }
}

TEST_F(CardDecorationsTest, TrafficLightGlyphsShowTogetherOnlyWhileThePointerIsOverTheRow) {
    host(card(WindowControlButtonStyle::trafficLight));
    view_->moveTo({150, 100});  // over the card, not the row
    EXPECT_TRUE(glyphs().empty()) << "dots without glyphs";

    view_->moveTo(centreOf("controlButton.minimize.dot"));
    const auto start = runtime.now();
    EXPECT_EQ(glyphs(), (std::vector<std::string>{"xmark", "minus", "plus"}));
    auto glyph = ui::Inspector(view_->host()).find("controlButton.close.glyph");
    EXPECT_EQ(glyph->animation(), ui::Animation::easeInOut(0.12));
    EXPECT_EQ(glyph->transition(), ui::Transition::opacity());
    // Halfway through the 0.12 s ease-in-out, the opacity is 0.5; it is fully shown at 0.12 s.
    EXPECT_DOUBLE_EQ(glyph->presentedOpacity(start + 60ms), 0.5);
    EXPECT_DOUBLE_EQ(glyph->presentedOpacity(start + 120ms), 1.0);
    EXPECT_EQ(glyph->font(), ui::Font::system(7.5, ui::FontWeight::bold));
    EXPECT_EQ(glyph->foreground(), (ui::RGBA{0, 0, 0, 0.55}));

    // x = 22 lies between the close dot (6 to 18) and the minimise dot (26 to 38), and y = 12 is
    // the dots' centre line. This point is still within the row.
    view_->moveTo({6 + 12 + 4, 12});  // the gap between two dots is still the row
    EXPECT_EQ(glyphs().size(), 3u);
    view_->moveTo({150, 100});
    EXPECT_TRUE(glyphs().empty());
}

TEST_F(CardDecorationsTest, TrafficLightDotsHaveTheirColoursAndAnInsideBorder) {
    host(card(WindowControlButtonStyle::trafficLight));
    struct Case {
        Kind kind;
        ui::RGBA colour;
    };
    const Case cases[] = {{Kind::close, {1.0, 0.36, 0.34, 1}},
                          {Kind::minimize, {1.0, 0.74, 0.18, 1}},
                          {Kind::zoom, {0.16, 0.78, 0.30, 1}}};
    ui::Inspector inspector(view_->host());
    for (const Case& c : cases) {
        SCOPED_TRACE(WindowControlButtons::name(c.kind));
        auto dot = inspector.find(std::string("controlButton.") +
                                  WindowControlButtons::name(c.kind) + ".dot");
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->fill(), c.colour);
        EXPECT_EQ(dot->shapeKind(), ui::ShapeKind::circle);
        EXPECT_EQ(dot->frame().size, (platform::cg::CGSize{12, 12}));
        // The border is the second child of the dot's first child, the overlay. The index path
        // breaks if the dot's view tree changes.
        auto border = dot->children()[0].children()[1].stroke();  // the overlay's circle
        ASSERT_TRUE(border);
        EXPECT_EQ(border->colour, (ui::RGBA{0, 0, 0, 0.2}));
        EXPECT_EQ(border->width, 0.5);
        EXPECT_EQ(border->placement, ui::StrokePlacement::inside);
    }
}

TEST_F(CardDecorationsTest, ClassicButtonsAlwaysShowHeavyGlyphsOnShadowedWhiteDiscs) {
    host(card(WindowControlButtonStyle::classic));
    // Classic glyphs show at once, with the pointer nowhere near the row, unlike the traffic-light
    // glyphs.
    EXPECT_EQ(glyphs(),
              (std::vector<std::string>{"xmark", "minus", "arrow.up.left.and.arrow.down.right"}));
    ui::Inspector inspector(view_->host());
    auto disc = inspector.find("controlButton.zoom.disc");
    EXPECT_EQ(disc->fill(), (ui::RGBA{1, 1, 1, 0.92}));
    EXPECT_EQ(disc->frame().size, (platform::cg::CGSize{22, 22}));
    ASSERT_EQ(disc->shadows().size(), 1u);
    EXPECT_EQ(disc->shadows()[0].colour, (ui::RGBA{0, 0, 0, 0.25}));
    EXPECT_EQ(disc->shadows()[0].radius, 2);
    EXPECT_EQ(disc->shadows()[0].y, 1);
    auto glyph = inspector.find("controlButton.zoom.glyph");
    EXPECT_EQ(glyph->font(), ui::Font::system(10, ui::FontWeight::heavy));
    EXPECT_EQ(glyph->foreground(), (ui::RGBA{0, 0, 0, 0.75}));
}

TEST_F(CardDecorationsTest, EachButtonRunsItsOwnCallbackAndHiddenDrawsNoButtons) {
    host(card(WindowControlButtonStyle::trafficLight));
    // The dots are clicked in an order different from their layout. pressed records minimise,
    // zoom, close, so each dot runs its own callback.
    for (const char* tag :
         {"controlButton.minimize.dot", "controlButton.zoom.dot", "controlButton.close.dot"})
        view_->click(centreOf(tag));
    EXPECT_EQ(pressed, (std::vector<std::string>{"minimize", "zoom", "close"}));

    // The hidden style still lays out the row, but it holds no shape and no image.
    host(card(WindowControlButtonStyle::hidden));
    ui::Inspector inspector(view_->host());
    auto row = inspector.find("controlButtons");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->findKind("shape").empty());
    EXPECT_TRUE(row->findKind("image").empty());
}

TEST_F(CardDecorationsTest, MinimizedBadgePadsItsRowOnADarkCapsuleWithAShadow) {
    host(ui::component(MinimizedBadge{}));
    ui::Inspector inspector(view_->host());
    auto symbol = inspector.find("minimizedBadge.symbol");
    auto text = inspector.find("minimizedBadge.text");
    auto content = inspector.find("minimizedBadge.content");
    auto capsule = inspector.find("minimizedBadge.capsule");
    auto badge = inspector.find("minimizedBadge");
    EXPECT_EQ(symbol->symbol(), "arrow.down.right.and.arrow.up.left");
    EXPECT_EQ(symbol->font(), ui::Font::system(9, ui::FontWeight::semibold));
    EXPECT_EQ(text->text(), "Minimized");
    EXPECT_EQ(text->font(), ui::Font::system(10, ui::FontWeight::medium));
    EXPECT_EQ(text->foreground(), (ui::RGBA{1, 1, 1, 1}));
    EXPECT_EQ(symbol->foreground(), (ui::RGBA{1, 1, 1, 1}));
    const auto row = content->frame();
    // Symbol and text origins are 9 + 4 points apart. The row pads 7 points on each side and 3
    // points above the text, and the capsule takes exactly the row's frame.
    EXPECT_DOUBLE_EQ(text->frame().origin.x - symbol->frame().origin.x, 9 + 4);
    EXPECT_DOUBLE_EQ(symbol->frame().origin.x - row.origin.x, 7);
    EXPECT_DOUBLE_EQ(
        row.origin.x + row.size.width - (text->frame().origin.x + text->frame().size.width), 7);
    EXPECT_DOUBLE_EQ(text->frame().origin.y - row.origin.y, 3);
    EXPECT_EQ(capsule->frame(), row);
    EXPECT_EQ(capsule->shapeKind(), ui::ShapeKind::capsule);
    EXPECT_TRUE(capsule->continuousCorners());
    EXPECT_EQ(capsule->fill(), (ui::RGBA{0, 0, 0, 0.55}));
    ASSERT_EQ(badge->shadows().size(), 1u);
    EXPECT_EQ(badge->shadows()[0].colour, (ui::RGBA{0, 0, 0, 0.3}));
    EXPECT_EQ(badge->shadows()[0].radius, 2);
    EXPECT_EQ(badge->shadows()[0].y, 1);
}

TEST_F(CardDecorationsTest, PlaceholdersShowTheirTextAndTintWithTheIconWhenThereIsOne) {
    auto icon = platform::cf::Image::filled(128, 128, {200, 100, 50, 255});
    auto withIcon = std::make_shared<const platform::appkit::NSRunningApplication>(
        platform::appkit::NSRunningApplication::Token{}, 501, "com.example.mail", "Mail",
        platform::appkit::NSApplicationActivationPolicyRegular, icon);
    auto withoutIcon = std::make_shared<const platform::appkit::NSRunningApplication>(
        platform::appkit::NSRunningApplication::Token{}, 502, std::nullopt, "Tool",
        platform::appkit::NSApplicationActivationPolicyRegular);
    struct Case {
        const char* name;
        ui::View view;
        const char* text;
        ui::RGBA tint;
        bool icon;
    };
    const Case cases[] = {
        {"minimised",
         ui::component(MinimizedPlaceholder{withIcon}),
         "Minimized",
         {0, 0, 0, 0.25},
         true},
        {"off stage",
         ui::component(OffStagePlaceholder{withIcon}),
         "Stage Manager",
         {0, 0, 0, 0.25},
         true},
        {"another Space", ui::component(AnotherSpacePlaceholder{withIcon}), "Another Space",
         ui::kStandardBlueLight, true},
        {"without an icon",
         ui::component(MinimizedPlaceholder{withoutIcon}),
         "Minimized",
         {0, 0, 0, 0.25},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host(c.view);
        view_->host().setColorScheme(ui::ColorScheme::light);
        ui::Inspector inspector(view_->host());
        auto tint = inspector.find("placeholder.tint");
        ui::RGBA expectedTint = c.tint;
        // Only the Another Space tint is checked at alpha 0.12; the other cases keep their own
        // tints.
        if (std::string(c.name) == "another Space") expectedTint.alpha = 0.12;
        EXPECT_EQ(tint->fill(), expectedTint);
        EXPECT_EQ(tint->frame(), (platform::cg::CGRect{{0, 0}, {200, 130}})) << "fills the space";
        auto text = inspector.find("placeholder.text");
        EXPECT_EQ(text->text(), c.text);
        EXPECT_EQ(text->font(), ui::Font::system(11, ui::FontWeight::medium));
        EXPECT_EQ(text->foreground(), (ui::RGBA{0, 0, 0, 0.5})) << "secondary";
        auto label = inspector.find("placeholder.label");
        // The label is 16 points wider and 6 taller than its text, which makes 8 points each side
        // and 3 above and below.
        EXPECT_DOUBLE_EQ(label->frame().size.width, text->frame().size.width + 16);
        EXPECT_DOUBLE_EQ(label->frame().size.height, text->frame().size.height + 6);
        // The capsule's alpha is 0.85 × 0.12 = 0.102 in every case.
        EXPECT_EQ(inspector.find("placeholder.capsule")->fill(), (ui::RGBA{0, 0, 0, 0.85 * 0.12}));
        auto iconView = inspector.find("placeholder.icon");
        EXPECT_EQ(iconView.has_value(), c.icon);
        const auto l = label->frame();
        if (c.icon) {
            EXPECT_EQ(iconView->frame().size, (platform::cg::CGSize{48, 48}));
            // The icon sits 48 points square, 8 points above the label.
            EXPECT_DOUBLE_EQ(l.origin.y - (iconView->frame().origin.y + 48), 8);
            ASSERT_EQ(iconView->shadows().size(), 1u);
            EXPECT_EQ(iconView->shadows()[0].radius, 4);
            EXPECT_EQ(iconView->shadows()[0].colour, (ui::RGBA{0, 0, 0, 0.3}));
            EXPECT_DOUBLE_EQ(iconView->shadows()[0].y, 0);
        } else {
            // Without an icon, the label sits at the card's vertical centre: 130 / 2 = 65.
            EXPECT_DOUBLE_EQ(l.origin.y + l.size.height / 2, 65) << "the label alone, centred";
        }
        // Every label is centred across the 200-point card.
        EXPECT_DOUBLE_EQ(l.origin.x + l.size.width / 2, 100);
    }
}

// A card as narrow as the panel makes one (down to a single point) keeps the placeholder's label
// on one line, its text whole, and pill and text inside the card: the label shrinks to the
// card's width instead of wrapping or passing its edges.
TEST_F(CardDecorationsTest, APlaceholderLabelShrinksToFitANarrowCardOnOneLine) {
    auto icon = platform::cf::Image::filled(128, 128, {200, 100, 50, 255});
    auto app = std::make_shared<const platform::appkit::NSRunningApplication>(
        platform::appkit::NSRunningApplication::Token{}, 501, "com.example.atelier", "Atelier",
        platform::appkit::NSApplicationActivationPolicyRegular, icon);
    struct Case {
        const char* name;
        double cardWidth;
        bool shrinks;
    };
    const Case cases[] = {
        {"a full-width card: the label at its own size", 200, false},
        {"a card a little narrower than the pill", 85, true},
        {"a narrow card", 40, true},
        {"the narrowest card", 1, true},
    };
    // The card sits between two 20-point margins. For a 40-point card, the host is 40 + 2 × 20 =
    // 80 points wide.
    constexpr double kMargin = 20;  // clear space each side of the card, where nothing may fall
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ViewHost host(ui::component(OffStagePlaceholder{app})
                              .frame(c.cardWidth, 130)
                              .padding(ui::kHorizontal, kMargin));
        host.setColorScheme(ui::ColorScheme::light);
        const platform::cg::CGSize size{c.cardWidth + 2 * kMargin, 130};
        host.setFrame({{0, 0}, size});
        ui::Inspector inspector(host);
        auto text = inspector.find("placeholder.text");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->shownLines(), std::vector<std::string>{"Stage Manager"})
            << "one line, whole";
        auto label = inspector.find("placeholder.label");
        const auto l = label->frame();
        // The 1e-9 slack allows for floating-point error at the card's edges.
        EXPECT_GE(l.origin.x, kMargin - 1e-9);
        EXPECT_LE(l.origin.x + l.size.width, kMargin + c.cardWidth + 1e-9);
        EXPECT_DOUBLE_EQ(l.origin.x + l.size.width / 2, kMargin + c.cardWidth / 2) << "centred";
        if (c.shrinks) {
            EXPECT_LT(label->scale(), 1);
            // A shrunken label takes exactly the card's width. Its scale below 1 shows it was
            // scaled, not clipped or wrapped.
            EXPECT_DOUBLE_EQ(l.size.width, c.cardWidth);
        } else {
            EXPECT_EQ(label->scale(), 1);
            EXPECT_DOUBLE_EQ(l.size.width, text->frame().size.width + 16);
        }
        // As drawn: nothing of the pill or its text in the clear space beside the card.
        const auto image = host.render(2);
        ASSERT_TRUE(image);
        // The pixel row at the label's vertical centre, at the render's scale of 2.
        const auto row = static_cast<std::size_t>(2 * (l.origin.y + l.size.height / 2));
        for (std::size_t x = 0; x < image->width(); ++x) {
            const double point = static_cast<double>(x) / 2;
            // Pixels over the card, plus half a point each side for anti-aliased edges, are
            // skipped. Any other pixel must be fully transparent.
            if (point >= kMargin - 0.5 && point < kMargin + c.cardWidth + 0.5) continue;
            ASSERT_EQ(image->pixel(x, row).a, 0) << "drawn at x = " << point;
        }
    }
}

TEST_F(CardDecorationsTest, TextsAreLocalizableKeysShownAsWrittenWithoutATranslation) {
    host(ui::component(MinimizedBadge{}));
    EXPECT_EQ(ui::Inspector(view_->host()).find("minimizedBadge.text")->text(), "Minimized");
    EXPECT_EQ(ui::Inspector(view_->host()).find("minimizedBadge.text")->textKey(), "Minimized");
    // A new table takes effect for views built afterwards, which is why the badge is hosted again
    // below.
    platform::foundation::installLocalizationTable({{"Minimized", "Réduite"}});
    host(ui::component(MinimizedBadge{}));
    EXPECT_EQ(ui::Inspector(view_->host()).find("minimizedBadge.text")->text(), "Réduite");
    // The empty table is put back so later tests see the keys as written.
    platform::foundation::installLocalizationTable({});
}

TEST_F(CardDecorationsTest, ARenderedClusterHasItsColoursWhereTheButtonsAre) {
    host(card(WindowControlButtonStyle::trafficLight));
    auto image = view_->host().render(2);
    ASSERT_TRUE(image);
    // The close dot's centre at (12, 12) points: its red.
    auto red = image->pixel(24, 24);
    EXPECT_EQ(red.r, 255);
    EXPECT_NEAR(red.g, 92, 2);
    EXPECT_NEAR(red.b, 87, 2);
    // Zoom's centre, green.
    auto green = image->pixel(2 * (6 + 40 + 6), 24);
    EXPECT_NEAR(green.g, 199, 2);
    host(card(WindowControlButtonStyle::classic));
    auto classic = view_->host().render(1);
    // At scale 1, the close disc spans 6 to 28 in both directions. x = 9 is inside the disc but
    // clear of the glyph at its centre (17, 17).
    auto disc = classic->pixel(6 + 3, 6 + 11);  // inside the close disc, beside its glyph
    EXPECT_GT(disc.r, 230);
    auto glyph = classic->pixel(6 + 11, 6 + 11);  // the cross's centre
    EXPECT_LT(glyph.r, 120);
}

}  // namespace
}  // namespace vistrel
