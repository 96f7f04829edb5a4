// The settings-window component on the simulated desktop: the toolbar of panes, which pane a
// show brings up (the one shown last), a person's click on a toolbar item, closing that keeps
// the window, and its level in the window list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/settingswindow/SettingsWindowController.h"
#include "platform/ui/Inspector.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/input/Person.h"
#include "tests/support/DesktopFixture.h"

namespace platform::settingswindow {
namespace {

namespace ui = platform::ui;
namespace appkit = platform::appkit;

class SettingsWindowControllerTest : public testsupport::DesktopFixture {
  protected:
    // Each pane gets the title "Title <id>", a gear symbol and a 300 × 200 text body "Pane <id>",
    // so shownText can tell the panes apart by that text.
    static std::vector<SettingsPane> panes(std::vector<std::string> ids) {
        std::vector<SettingsPane> out;
        for (const auto& id : ids) {
            out.push_back({id, "Title " + id,
                           appkit::NSImage::imageWithSystemSymbolName("gearshape", std::nullopt),
                           ui::verbatim("Pane " + id).frame(300, 200)});
        }
        return out;
    }
    // Gives nullopt when no view tagged "settings.pane" is present. Otherwise it gives the first
    // of the three known ids whose "Pane <id>" text is found, so an unknown pane also gives
    // nullopt.
    std::optional<std::string> shownText() {
        ui::Inspector inspector(controller.window()->contentView()->host());
        auto pane = inspector.find("settings.pane");
        if (!pane) return std::nullopt;
        for (const char* id : {"general", "preview", "permissions"}) {
            if (inspector.findText(std::string("Pane ") + id)) return id;
        }
        return std::nullopt;
    }

    // Three panes with default options; "general" is first, and the first show selects it.
    SettingsWindowController controller{panes({"general", "preview", "permissions"}), {}};
    // The simulated person acts on the fixture's world and runtime, and clicks toolbar items by
    // window number and tag.
    sim::Person person{world, runtime};
};

TEST_F(SettingsWindowControllerTest, AShowWithoutAPaneBringsTheOneShownLastTheFirstTheFirstTime) {
    EXPECT_EQ(controller.selectedPaneIdentifier(), std::nullopt);
    controller.show();
    EXPECT_EQ(controller.selectedPaneIdentifier(), "general");
    EXPECT_EQ(shownText(), "general");
    EXPECT_EQ(controller.window()->title(), "Title general");

    controller.show("permissions");
    // Closing only hides the window; the controller keeps it, so the next show brings the same
    // window back.
    controller.window()->close();
    EXPECT_FALSE(controller.window()->isVisible());

    controller.show();  // the same window, on the pane shown last
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(controller.selectedPaneIdentifier(), "permissions");
    EXPECT_EQ(shownText(), "permissions");
    // An unknown identifier leaves both the selection and the shown pane as they were.
    controller.show("no-such-pane");
    EXPECT_EQ(controller.selectedPaneIdentifier(), "permissions");
}

TEST_F(SettingsWindowControllerTest, AClickOnAToolbarItemShowsItsPane) {
    controller.show();
    // The person addresses windows by their window-server id, hence the cast of windowNumber.
    const auto number = static_cast<platform::cg::CGWindowID>(controller.window()->windowNumber());
    ASSERT_TRUE(person.click(number, SettingsWindowController::toolbarItemTag("preview")));
    EXPECT_EQ(controller.selectedPaneIdentifier(), "preview");
    EXPECT_EQ(shownText(), "preview");
}

TEST_F(SettingsWindowControllerTest, TheLevelIsTheWindowsAndTheToolbarHidesForOnePane) {
    // A level set before the first show must reach the window server's record of the window.
    controller.window()->setLevel(appkit::NSFloatingWindowLevel);
    controller.show();
    const auto number = static_cast<platform::cg::CGWindowID>(controller.window()->windowNumber());
    EXPECT_EQ(world.windowServer().ownWindows()->window(number)->state.level,
              appkit::NSFloatingWindowLevel);
    EXPECT_TRUE(controller.isToolbarShown());

    // With one pane the toolbar is hidden by default; setting hidesToolbarForSingleItem to false
    // keeps it.
    SettingsWindowController single(panes({"general"}), {});
    EXPECT_FALSE(single.isToolbarShown());
    SettingsWindowController kept(panes({"general"}), {.hidesToolbarForSingleItem = false});
    EXPECT_TRUE(kept.isToolbarShown());
}

// A pane whose second row shows only while a model value is true.
struct GrowingPane {
    // Shared with the test, which flips it to add or remove the 40-point "Extra" row below "Row".
    std::shared_ptr<platform::observation::Observable<bool>> extra;
    ui::View body(ui::BodyContext&) const {
        return ui::vStack(0, ui::HorizontalAlignment::leading,
                          {ui::verbatim("Row").frame(300, 100),
                           extra->get() ? ui::verbatim("Extra").frame(300, 40) : ui::View()});
    }
};

TEST_F(SettingsWindowControllerTest, TheWindowFollowsItsPanesHeightKeepingItsTopEdge) {
    auto extra = std::make_shared<platform::observation::Observable<bool>>(false);
    SettingsWindowController growing(
        {{"general", "General", nullptr, ui::component(GrowingPane{extra})}}, {});
    growing.show();
    // Runs the pending work so that the window's frame reflects the pane's first layout before it
    // is measured.
    runtime.runUntilIdle();
    const auto before = growing.window()->frame();
    // The window's top edge is origin.y plus height; it must stay fixed while the height changes.
    const double top = before.origin.y + before.size.height;
    auto rowTop = [&] {
        ui::Inspector inspector(growing.window()->contentView()->host());
        return inspector.findText("Row")->frame().origin.y;
    };
    const double rowTopBefore = rowTop();

    extra->set(true);
    runtime.runUntilIdle();
    const auto grown = growing.window()->frame();
    // Worked: the 100-point "Row" plus the 40-point "Extra" makes the window exactly 40 taller
    // with the same width, so origin.y must drop by 40 for the top edge to stay put.
    EXPECT_EQ(grown.size.height, before.size.height + 40);
    EXPECT_EQ(grown.size.width, before.size.width);
    EXPECT_EQ(grown.origin.y + grown.size.height, top);
    // "Row" keeps its place inside the content, so the new row is added beneath it.
    EXPECT_EQ(rowTop(), rowTopBefore) << "nothing pushed out at the top";

    extra->set(false);
    runtime.runUntilIdle();
    // Removing the row restores the original frame exactly, origin included.
    EXPECT_EQ(growing.window()->frame(), before);
}

}  // namespace
}  // namespace platform::settingswindow
