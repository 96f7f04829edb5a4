// The panel view laid out in the size the controller gives the panel, with the real font: its
// grid, header, theme and the cards' identity by window id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/PreviewPanelView.h"
#include "platform/ui/Inspector.h"
#include "tests/app/panel/PanelFixture.h"
#include "tests/support/WindowedView.h"

namespace {

namespace cg = platform::cg;
namespace ui = platform::ui;
using platform::cg::CGWindowID;
using vistrel::PanelTheme;
using vistrel::PreviewPanelController;
using vistrel::PreviewPanelView;
using vistrel::WindowInfo;

// Lays out the real PreviewPanelView in a window of the test's own, so the machine's pointer and
// the inspector both reach it.
class PanelViewTest : public testsupport::PanelFixture {
  protected:
    // Windows are opened at (100, 100) with the given sizes and titled Window 1, Window 2 and so
    // on in order, and their infos are returned.
    std::vector<WindowInfo> openWindows(pid_t pid, const std::vector<cg::CGSize>& sizes) {
        std::vector<WindowInfo> out;
        for (const auto& size : sizes) {
            const CGWindowID id = world.openWindow(
                pid,
                {.title = "Window " + std::to_string(out.size() + 1), .frame = {{100, 100}, size}});
            out.push_back(info(id));
        }
        return out;
    }
    // The view in a panel of the controller's size for these windows.
    ui::ViewHost& show(pid_t pid, const std::vector<WindowInfo>& windows) {
        // A fresh controller with the fixture's settings gives the same panel size the app would
        // use for these windows.
        panelSize = PreviewPanelController(settings).panelSize(windows);
        return place(view(pid, windows), panelSize);
    }
    // The view in a window of ours, which the pointer reaches through the machine.
    ui::ViewHost& place(ui::View view, cg::CGSize size) {
        // Resetting first destroys the old window before the new one is built. Assigning straight
        // away would make the new one while the old one still exists.
        shown.reset();
        shown = std::make_unique<testsupport::WindowedView>(world, runtime, std::move(view), size);
        return shown->host();
    }
    ui::View view(pid_t pid, const std::vector<WindowInfo>& windows) {
        return ui::component(PreviewPanelView{application(pid), windows, {}, {}, {}, &settings});
    }
    std::optional<ui::InspectedView> find(const std::string& tag) {
        // A new inspector over the current host each time, so the lookup sees the latest tree. The
        // result is empty when no view has the tag.
        return ui::Inspector(shown->host()).find(tag);
    }
    // Cards are tagged card.<window id>. The card must exist, since the optional is dereferenced.
    cg::CGRect cardFrame(const WindowInfo& w) {
        return find("card." + std::to_string(w.id()))->frame();
    }
    // True when the rectangle lies within (0, 0) to the given size; touching the edges still
    // counts as inside.
    static bool inside(const cg::CGRect& inner, cg::CGSize outer) {
        return inner.origin.x >= 0 && inner.origin.y >= 0 &&
               inner.origin.x + inner.size.width <= outer.width &&
               inner.origin.y + inner.size.height <= outer.height;
    }

    std::unique_ptr<testsupport::WindowedView> shown;
    cg::CGSize panelSize{};
};

TEST_F(PanelViewTest, FiveCardsFillFourColumnsAndTheFifthStartsTheSecondRowInsideThePanel) {
    const auto windows =
        openWindows(notes, {{800, 500}, {500, 800}, {1440, 900}, {900, 1440}, {1000, 800}});
    show(notes, windows);
    EXPECT_EQ(panelSize, (cg::CGSize{860, 358}));  // rows as tall as their tallest card
    const auto first = cardFrame(windows[0]), fifth = cardFrame(windows[4]);
    EXPECT_DOUBLE_EQ(fifth.origin.x + fifth.size.width / 2, first.origin.x + first.size.width / 2)
        << "centred in the first column";
    EXPECT_GT(fifth.origin.y, first.origin.y + first.size.height);
    // The second column's centre sits 212 points right of the first: a 200-point column plus the
    // grid's spacing of 12.
    EXPECT_DOUBLE_EQ(cardFrame(windows[1]).origin.x + cardFrame(windows[1]).size.width / 2,
                     first.origin.x + first.size.width / 2 + 200 + 12);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.title());
        EXPECT_TRUE(inside(cardFrame(w), panelSize));
    }
    EXPECT_TRUE(inside(find("panel.fill")->frame(), panelSize));
    EXPECT_EQ(find("panel.grid")->spacing(), 12);
}

TEST_F(PanelViewTest, ThemesSetFillOutlineAndSchemeAndKeepTheOuterSize) {
    // Paints are compared after resolving them against the scheme, with the standard light blue as
    // accent.
    const auto resolved = [](ui::Paint p, ui::ColorScheme scheme) {
        return p.resolve(scheme, ui::kStandardBlueLight);
    };
    struct Case {
        PanelTheme theme;
        std::optional<ui::Material> material;
        std::optional<ui::Paint> fill;
        ui::Paint outline;
        double width;
        ui::StrokePlacement placement;
        ui::ColorScheme scheme;
    };
    using P = ui::Paint;
    const std::vector<Case> cases = {
        {PanelTheme::system, ui::Material::ultraThin, std::nullopt, P::primary().opacity(0.12), 1,
         ui::StrokePlacement::centered, ui::ColorScheme::light},
        {PanelTheme::light, ui::Material::regular, std::nullopt, P::black().opacity(0.18), 1,
         ui::StrokePlacement::centered, ui::ColorScheme::light},
        {PanelTheme::dark, std::nullopt, P::black().opacity(0.72), P::white().opacity(0.12), 1,
         ui::StrokePlacement::centered, ui::ColorScheme::dark},
        {PanelTheme::classic, std::nullopt, P::black().opacity(0.85), P::white().opacity(0.95), 3,
         ui::StrokePlacement::inside, ui::ColorScheme::dark},
    };
    const auto windows = openWindows(notes, {{1000, 800}, {800, 500}});
    show(notes, windows);
    const cg::CGRect outer = find("panel.fill")->frame();
    const auto card = "card." + std::to_string(windows[0].id());
    const auto base = find(card)->find("card.base")->frame();
    // Putting the pointer over the first card's base hovers it. Its 2-point border is then checked
    // after every theme change.
    shown->moveTo({base.origin.x + 10, base.origin.y + 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(vistrel::AppSettings::rawValue(c.theme));
        settings.setPanelTheme(c.theme);
        // A theme change marks the open host for a rebuild with no new show.
        EXPECT_TRUE(shown->host().needsRebuild()) << "a theme reaches an open panel at once";
        shown->host().rebuildIfNeeded();
        const auto fill = find("panel.fill");
        EXPECT_EQ(fill->material(), c.material);
        // Only the dark and classic themes set a solid fill; the system and light themes use a
        // material instead.
        if (c.fill) {
            EXPECT_EQ(fill->fill(), resolved(*c.fill, c.scheme));
        }
        EXPECT_EQ(fill->cornerRadius(), 12);
        EXPECT_TRUE(fill->continuousCorners());
        const auto outline = find("panel.outline")->stroke();
        ASSERT_TRUE(outline);
        EXPECT_EQ(outline->colour, resolved(c.outline, c.scheme));
        EXPECT_EQ(outline->width, c.width);
        EXPECT_EQ(outline->placement, c.placement);
        EXPECT_EQ(outline->miterLimit, 10);
        // The outline frame equals the fill's outer frame for every width and placement, so an
        // inside stroke of 3 does not grow the panel.
        EXPECT_EQ(find("panel.outline")->frame(), outer);
        EXPECT_EQ(find("panel.name")->colorScheme(), c.scheme);
        EXPECT_EQ(find(card)->colorScheme(), c.scheme);
        EXPECT_EQ(find(card)->find("card.border")->stroke()->width, 2)
            << "the card keeps its state (hovered) through the change";
    }
}

TEST_F(PanelViewTest, TheHeaderShowsIconAndNameAndALongNameStaysInsideANarrowPanel) {
    struct Case {
        std::string name;
        sim::AppDescription app;
        bool icon;
        std::string shown;
    };
    const std::string longName = "Extraordinarily Long Application Name Pro";
    const std::vector<Case> cases = {
        {"icon and name",
         {.name = "Sketches", .bundleID = "com.example.sketches"},
         true,
         "Sketches"},
        {"no icon: the name starts at the padding",
         {.name = "Bare", .bundleID = "com.example.bare", .icon = false},
         false,
         "Bare"},
        {"a long name over one narrow card",
         {.name = longName, .bundleID = "com.example.long"},
         true,
         longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = world.launchApp(c.app);
        const auto windows = openWindows(pid, {{900, 1440}});
        // A single 900 by 1440 window gives a panel only 105 points wide, which tests the header
        // at its narrowest.
        show(pid, windows);
        EXPECT_EQ(panelSize.width, 105);
        const auto icon = find("panel.icon");
        EXPECT_EQ(icon.has_value(), c.icon);
        const auto name = find("panel.name");
        EXPECT_EQ(name->text(), c.shown);
        EXPECT_EQ(name->font(), ui::Font::system(13, ui::FontWeight::semibold));
        if (icon) {
            EXPECT_EQ(icon->frame().size, (cg::CGSize{20, 20}));
            EXPECT_DOUBLE_EQ(icon->frame().origin.x, 12);
            // The name starts at 38: the padding of 12, the 20-point icon and a gap of 6.
            EXPECT_DOUBLE_EQ(name->frame().origin.x, 12 + 20 + 6);
        } else {
            EXPECT_DOUBLE_EQ(name->frame().origin.x, 12);
        }
        // The text keeps the whole long name, while its frame stays inside the right padding of
        // 12.
        EXPECT_LE(name->frame().origin.x + name->frame().size.width, panelSize.width - 12);
        EXPECT_TRUE(inside(find("panel.fill")->frame(), panelSize));
        EXPECT_TRUE(inside(cardFrame(windows[0]), panelSize));
    }
}

TEST_F(PanelViewTest, AnApplicationWithoutANameShowsAnEmptyName) {
    const auto windows = openWindows(notes, {{1000, 800}});
    // A null application gives an empty name and no icon, with the rest of the panel laid out as
    // usual.
    place(ui::component(PreviewPanelView{nullptr, windows, {}, {}, {}, &settings}),
          PreviewPanelController(settings).panelSize(windows));
    EXPECT_EQ(find("panel.name")->text(), "");
    EXPECT_FALSE(find("panel.icon"));
}

// Cards are identified by window id: a card keeps its state when the list is rebuilt in
// another order.
TEST_F(PanelViewTest, ACardKeepsItsStateWhenTheListIsRebuiltInAnotherOrder) {
    const auto windows = openWindows(notes, {{1000, 800}, {1000, 800}});
    show(notes, windows);
    const auto f = find("card." + std::to_string(windows[0].id()))->find("card.base")->frame();
    // Moving the pointer to the centre of the first card's base hovers that card, which gives it a
    // 2-point border.
    shown->moveTo({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
    const auto border = [&](const WindowInfo& w) {
        return find("card." + std::to_string(w.id()))->find("card.border")->stroke()->width;
    };
    ASSERT_EQ(border(windows[0]), 2);
    // Replaces the root with the same windows in reverse order. The hovered card keeps its state
    // because it is matched by window id, not by position.
    shown->host().setRoot(view(notes, {windows[1], windows[0]}));
    EXPECT_EQ(border(windows[0]), 2) << "still hovered";
    EXPECT_EQ(border(windows[1]), 1);
    EXPECT_LT(cardFrame(windows[1]).origin.x, cardFrame(windows[0]).origin.x);
}

}  // namespace
