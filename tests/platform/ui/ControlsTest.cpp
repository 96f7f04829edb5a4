// The form controls through the host as a person uses them: clicks and drags write their
// bindings, a disabled control does nothing, a slider's step rounds at the ends of its range
// and refuses values that are not numbers, a picker's menu opens and picks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/Picker.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Toggle.h"
#include "tests/platform/ui/Centre.h"

namespace platform::ui {
namespace {

using platform::observation::Observable;

using testing::centre;

class ControlsTest : public ::testing::Test {
  protected:
    // clickOn runs this runtime until idle after each click, so work posted by a control is done
    // before the checks read bindings.
    platform::runtime::DeterministicRuntime runtime;

    // Lays `view` out in a 300 × 200 host.
    std::unique_ptr<ViewHost> host(View view) {
        auto h = std::make_unique<ViewHost>(std::move(view));
        h->setFrame({{0, 0}, {300, 200}});
        // Setting the frame and then rebuilding gives every view a frame before Inspector queries
        // it.
        h->rebuildIfNeeded();
        return h;
    }
    void clickOn(ViewHost& h, const std::string& tag) {
        // ASSERT inside this void helper returns only from the helper, so the calling test goes on
        // after the failure is reported.
        auto found = Inspector(h).find(tag);
        ASSERT_TRUE(found) << tag;
        h.click(centre(found->frame()));
        runtime.runUntilIdle();
    }
};

TEST_F(ControlsTest, ATogglesClickFlipsItsBindingUnlessItOrASurroundingViewIsDisabled) {
    struct Case {
        const char* name;
        ToggleStyle style;
        bool disabledAround;
        bool enabledInside;  // `.disabled(false)` on the toggle itself
        bool flips;
    };
    const Case cases[] = {
        {"switch", ToggleStyle::switchStyle, false, false, true},
        {"checkbox", ToggleStyle::checkbox, false, false, true},
        {"switch in a disabled stack", ToggleStyle::switchStyle, true, false, false},
        {"re-enabling inside a disabled stack does not enable", ToggleStyle::checkbox, true, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = std::make_shared<Observable<bool>>(false);
        View t = toggle("Show minimized windows", Binding<bool>::observed(value), c.style);
        // The last case checks that .disabled(false) on the toggle cannot override a disabled
        // stack around it.
        if (c.enabledInside) t = t.disabled(false);
        View root = vStack(0, HorizontalAlignment::leading, {t.tag("toggle")});
        if (c.disabledAround) root = root.disabled(true);
        auto h = host(root);
        clickOn(*h, "toggle");
        EXPECT_EQ(value->peek(), c.flips);
        // Enabledness comes from the surrounding stack; enabledInside alone never changes it.
        EXPECT_EQ(Inspector(*h).find("toggle")->isEnabled(), !c.disabledAround);
        // A toggle that flipped flips back to false, and a blocked one stays false, so both end at
        // false.
        clickOn(*h, "toggle");
        EXPECT_FALSE(value->peek());
    }
}

TEST_F(ControlsTest, AHelpHintIsTheControlsAccessibilityHintUnlessItHasOneOfItsOwn) {
    auto h = host(vStack(
        4, HorizontalAlignment::leading,
        {toggle("Preview", Binding<bool>::constant(true)).help("Shows the windows").tag("helped"),
         toggle("Badge", Binding<bool>::constant(true))
             .accessibilityHint("Marks minimised windows")
             .help("Ignored")
             .tag("hinted"),
         toggle("Plain", Binding<bool>::constant(true)).tag("plain")}));
    // A help text becomes the accessibility hint only when no explicit hint is set; without
    // either, the hint is nullopt.
    EXPECT_EQ(Inspector(*h).find("helped")->accessibilityHint(), "Shows the windows");
    EXPECT_EQ(Inspector(*h).find("hinted")->accessibilityHint(), "Marks minimised windows");
    EXPECT_EQ(Inspector(*h).find("plain")->accessibilityHint(), std::nullopt);
}

TEST_F(ControlsTest, AConstantBindingIgnoresWrites) {
    auto h = host(toggle("On", Binding<bool>::constant(true)).tag("toggle"));
    clickOn(*h, "toggle");
    // After the click the toggle still reports "1", since a write to a constant binding is
    // ignored.
    EXPECT_EQ(Inspector(*h).find("toggle")->accessibilityValue(), "1");
}

TEST_F(ControlsTest, ASliderDragWritesTheSteppedValueClampedToItsRange) {
    struct Case {
        const char* name;
        SliderRange range;
        std::optional<double> step;
        double fraction;  // of the track, where the pointer presses
        std::optional<double> written;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Worked: on [0, 1] with a step of 0.25, a press at 0.6 rounds to 0.5. With a step of 0.4, 1.0
    // / 0.4 = 2.5 rounds up to 1.2, which is clamped to 1.0. NaN, infinite or inverted inputs must
    // write nothing.
    const Case cases[] = {
        {"middle without a step", {0, 10}, std::nullopt, 0.5, 5},
        {"step rounds to the nearest", {0, 1}, 0.25, 0.6, 0.5},
        {"step rounds up past the upper end and is clamped", {0, 1}, 0.4, 1.0, 1.0},
        {"lower end with a step from a non-zero lower bound", {0.5, 2}, 0.5, 0.0, 0.5},
        {"pressed left of the knob's travel is the lower bound", {2, 4}, std::nullopt, -0.03, 2},
        {"pressed right of the knob's travel is the upper bound", {2, 4}, std::nullopt, 1.03, 4},
        {"a step of zero is no step", {0, 1}, 0.0, 0.3, 0.3},
        {"a NaN step writes nothing", {0, 1}, nan, 0.5, std::nullopt},
        {"a NaN bound writes nothing", {nan, 1}, std::nullopt, 0.5, std::nullopt},
        {"an infinite bound writes nothing", {0, inf}, std::nullopt, 0.5, std::nullopt},
        {"an inverted range writes nothing", {1, 0}, std::nullopt, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -99 lies outside every range in the table, so any write is visible.
        auto value = std::make_shared<Observable<double>>(-99);
        auto h = host(slider(Binding<double>::observed(value), c.range, c.step)
                          .frame(216, std::nullopt)
                          .tag("slider"));
        const CGRect f = Inspector(*h).find("slider")->frame();
        // The knob's centre travels from 8 points in from each end (a 16-point knob).
        const double x = f.origin.x + 8 + (f.size.width - 16) * c.fraction;
        h->pointerDown({x, centre(f).y});
        h->pointerUp({x, centre(f).y});
        runtime.runUntilIdle();
        if (c.written) {
            EXPECT_NEAR(value->peek(), *c.written, 1e-9);
        } else {
            EXPECT_EQ(value->peek(), -99) << "nothing written";
        }
    }
}

TEST_F(ControlsTest, ASliderFollowsADragAndADisabledOneIgnoresIt) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        auto value = std::make_shared<Observable<double>>(0);
        // A width of 116 gives 100 points of travel for the range 0 to 100, so each point is one
        // unit.
        auto h = host(slider(Binding<double>::observed(value), {0, 100}, 1.0)
                          .frame(116, std::nullopt)
                          .disabled(disabled)
                          .tag("slider"));
        const CGRect f = Inspector(*h).find("slider")->frame();
        const double y = centre(f).y;
        h->pointerDown({f.origin.x + 8, y});
        h->pointerMoved({f.origin.x + 8 + 25, y});
        // The binding follows the drag at once, without running the runtime.
        EXPECT_EQ(value->peek(), disabled ? 0 : 25);
        h->pointerMoved({f.origin.x + 8 + 60.4, y});
        h->pointerUp({f.origin.x + 8 + 60.4, y});
        // 60.4 points maps to 60.4, which the step of 1 rounds to 60.
        EXPECT_EQ(value->peek(), disabled ? 0 : 60) << "rounded to the step";
        h->pointerMoved({f.origin.x + 8 + 80, y});
        // A move after pointerUp must not change the value.
        EXPECT_EQ(value->peek(), disabled ? 0 : 60) << "the drag ended with the release";
    }
}

TEST_F(ControlsTest, ASegmentedPickerPicksTheClickedSegment) {
    enum class Size { small, medium, large };
    auto value = std::make_shared<Observable<Size>>(Size::small);
    auto h = host(
        picker<Size>(text("Size"), Binding<Size>::observed(value),
                     {{Size::small, "Small"}, {Size::medium, "Medium"}, {Size::large, "Large"}},
                     PickerStyle::segmented));
    // Each click hits the centre of a segment's label, which must select that segment's value.
    h->click(centre(Inspector(*h).findText("Large")->frame()));
    runtime.runUntilIdle();
    EXPECT_EQ(value->peek(), Size::large);
    h->click(centre(Inspector(*h).findText("Medium")->frame()));
    runtime.runUntilIdle();
    EXPECT_EQ(value->peek(), Size::medium);
}

TEST_F(ControlsTest, ASegmentedPickerBesideItsLabelShowsEverySegmentWhole) {
    // Index 3 starts the picker on "Classic".
    auto index = std::make_shared<Observable<std::size_t>>(3);
    auto h = host(picker(text("Theme"), Binding<std::size_t>::observed(index),
                         {"System", "Light", "Dark", "Classic"}, PickerStyle::segmented));
    for (const char* title : {"Theme", "System", "Light", "Dark", "Classic"}) {
        SCOPED_TRACE(title);
        const auto shown = Inspector(*h).findText(title);
        ASSERT_TRUE(shown);
        // A single line equal to the full title means the label was neither wrapped nor truncated.
        EXPECT_EQ(shown->shownLines(), std::vector<std::string>{title});
    }
}

// The menu is never laid out among the views: the host's presenter gets it, anchored to the
// button, with a check mark on the option shown, and a choice picks the option.
TEST_F(ControlsTest, APopUpPickerAsksItsHostToShowItsMenuAndAChoicePicksTheOption) {
    auto index = std::make_shared<Observable<std::size_t>>(1);
    auto h = host(vStack(0, HorizontalAlignment::leading,
                         {picker(View(), Binding<std::size_t>::observed(index),
                                 {"Top", "Middle", "Bottom"}, PickerStyle::menu)}));
    // "popUpButton" is the tag the menu-style picker gives its button.
    clickOn(*h, "popUpButton");  // without a presenter: nothing opens, nothing moves
    EXPECT_FALSE(Inspector(*h).findText("Bottom"));
    EXPECT_EQ(index->peek(), 1u);

    std::vector<MenuRequest> requests;
    h->setMenuPresenter([&requests](MenuRequest r) { requests.push_back(std::move(r)); });
    // The fitting size is measured before opening, to show that the menu adds nothing to the
    // layout.
    const CGSize before = h->fittingSize();
    clickOn(*h, "popUpButton");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].titles, (std::vector<std::string>{"Top", "Middle", "Bottom"}));
    // The check mark is on the bound index: 1, "Middle".
    EXPECT_EQ(requests[0].checked, 1u);
    EXPECT_EQ(requests[0].anchor, Inspector(*h).find("popUpButton")->frame());
    EXPECT_FALSE(Inspector(*h).findText("Bottom")) << "nothing laid out inline";
    EXPECT_EQ(h->fittingSize(), before);

    // A dismissal, passed as nullopt, leaves the binding unchanged.
    requests[0].onClose(std::nullopt);  // dismissed
    runtime.runUntilIdle();
    EXPECT_EQ(index->peek(), 1u);
    requests[0].onClose(2);
    runtime.runUntilIdle();
    // A rebuild is needed before the button shows the title of the newly picked option.
    h->rebuildIfNeeded();
    EXPECT_EQ(index->peek(), 2u);
    EXPECT_TRUE(Inspector(*h).find("popUpButton")->findText("Bottom"));
}

}  // namespace
}  // namespace platform::ui
