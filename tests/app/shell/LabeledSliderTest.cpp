// The settings row for one number, bound to the settings model as the panes bind it, shown in a
// key window of the application and driven through the machine's input dispatcher:
// what a commit stores and shows for each kind of typed text, how the field's text follows the
// value only while it has no focus, what the focus loss commits, and numbers in the current
// locale.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/LabeledSlider.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSLocale.h"
#include "platform/observation/Observation.h"
#include "platform/ui/Element.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/input/Person.h"
#include "tests/platform/ui/Centre.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/WindowedView.h"

namespace vistrel {
namespace {

namespace ui = platform::ui;
namespace appkit = platform::appkit;
using platform::foundation::NSLocale;
using platform::foundation::NSUserDefaults;

// Three of the settings window's rows: two fraction digits, none, and a range below zero.
enum class Row { hoverDelay, width, gap };

using platform::ui::testing::centre;

class LabeledSliderTest : public testsupport::DesktopFixture {
  protected:
    // The current locale is process-wide and one test switches it to de_DE, so each test ends by
    // restoring en_US for the tests after it.
    ~LabeledSliderTest() override { NSLocale::setCurrentLocale("en_US"); }

    // The row as the settings pane builds it, its writes counted.
    LabeledSlider row(Row which) {
        // Wraps a getter/setter pair of member pointers into a binding whose setter counts each
        // call before storing. It counts calls, not changes, which is why committing the value
        // already shown still counts as a write.
        auto counted = [this](auto get, auto set) {
            return ui::Binding<double>([this, get] { return ((*settings).*get)(); },
                                       [this, set](double v) {
                                           ++writes;
                                           ((*settings).*set)(v);
                                       });
        };
        // Positional fields are label, binding, range, step, unit and fraction digits. The delay
        // runs 0.1–1.0 in steps of 0.05 with two digits, the width 100–400 in steps of 10 with
        // none, and the gap -60–80 in steps of 1 with none.
        switch (which) {
            case Row::hoverDelay:
                return {"Delay",    counted(&AppSettings::hoverDelay, &AppSettings::setHoverDelay),
                        {0.1, 1.0}, 0.05,
                        "sec",      {2}};
            case Row::width:
                return {"Width",
                        counted(&AppSettings::thumbnailWidth, &AppSettings::setThumbnailWidth),
                        {100, 400},
                        10,
                        "pt",
                        {0}};
            case Row::gap:
                return {
                    "Gap",
                    counted(&AppSettings::previewVerticalGap, &AppSettings::setPreviewVerticalGap),
                    {-60, 80},
                    1,
                    "px",
                    {0}};
        }
        // Every enumerator returns above; the function still needs an ending that returns nothing.
        std::abort();
    }
    // The tag each row gets in show(), which part() uses to find the row again.
    static const char* tagOf(Row which) {
        return which == Row::hoverDelay ? "delay" : which == Row::width ? "width" : "gap";
    }
    // These go to the model directly, bypassing the binding, so they never change the writes
    // count.
    double stored(Row which) const {
        return which == Row::hoverDelay ? settings->hoverDelay()
               : which == Row::width    ? settings->thumbnailWidth()
                                        : settings->previewVerticalGap();
    }
    void store(Row which, double value) {
        if (which == Row::hoverDelay) settings->setHoverDelay(value);
        if (which == Row::width) settings->setThumbnailWidth(value);
        if (which == Row::gap) settings->setPreviewVerticalGap(value);
    }

    // A host of the three rows, one under the other, laid out and on screen.
    void show(std::vector<ui::View> rows = {}) {
        // With no rows given, the three standard rows are shown, each tagged so part() can find
        // it.
        if (rows.empty()) {
            for (Row r : {Row::hoverDelay, Row::width, Row::gap})
                rows.push_back(ui::component(row(r)).tag(tagOf(r)));
        }
        // In a key window of ours: clicks and keys go through the machine's input dispatcher.
        view_.reset();
        // Any previous view has just been dropped, so a loop of cases never has two windows. The
        // 360-point width is what the layout arithmetic in the first test assumes.
        view_ = std::make_unique<testsupport::WindowedView>(
            world, runtime, ui::vStack(10, ui::HorizontalAlignment::leading, std::move(rows)),
            ui::CGSize{360, 120});
        settle();
        // Zeroed after settling, so only writes made by the test's own input are counted.
        writes = 0;
    }
    // Runs pending jobs, then rebuilds the host if something invalidated it, so the inspector sees
    // current values.
    void settle() {
        runtime.runUntilIdle();
        view_->host().rebuildIfNeeded();
    }
    // The first descendant of the given kind inside the tagged row; a missing row or kind is
    // reported through the EXPECTs.
    ui::InspectedView part(const char* tag, const char* kind) {
        auto rowView = ui::Inspector(view_->host()).find(tag);
        EXPECT_TRUE(rowView) << tag;
        auto found = rowView->findKind(kind);
        EXPECT_FALSE(found.empty()) << tag << " " << kind;
        return found.front();
    }
    // The slider as accessibility sees it: the row's second child, its modifiers included.
    ui::InspectedView slider(const char* tag) { return part(tag, "hStack").children().at(1); }
    // "?" when the field has no text, so a mismatch shows plainly.
    std::string shown(Row which) { return part(tagOf(which), "textField").text().value_or("?"); }
    bool focused(Row which) { return part(tagOf(which), "textField").isFocused(); }

    void clickAt(ui::CGPoint at) {
        view_->click(at);
    }
    // A click at the field's centre gives it the focus.
    void clickField(Row which) { clickAt(centre(part(tagOf(which), "textField").frame())); }
    void press(std::uint16_t keyCode) {
        // A key known only by its code: no characters.
        view_->key({"", keyCode, 0});
    }
    void type(const std::string& text) {
        for (char c : text) {
            // Each character goes as its own key event, with key code 0.
            view_->key({std::string(1, c), 0, 0});
        }
    }
    // Focuses the row's field, deletes what it shows and types `text`.
    void retype(Row which, const std::string& text) {
        clickField(which);
        // The click leaves the caret at the end, so one delete per shown character empties the
        // field. The tests check that the field then shows exactly what was typed.
        for (std::size_t n = shown(which).size(); n > 0; --n) press(ui::keycode::deleteBackward);
        type(text);
    }
    // Presses and releases the row's slider at its right end (its upper bound).
    void pressSliderEnd(Row which) {
        // One point inside the right edge, at mid-height, lands on the upper bound.
        const ui::CGRect f = part(tagOf(which), "slider").frame();
        clickAt({f.origin.x + f.size.width - 1, f.origin.y + f.size.height / 2});
    }

    NSUserDefaults defaults{config.defaultsFile()};
    // Shared so the bindings built in row() can reach the same model while the fixture lives.
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    int writes = 0;
    std::unique_ptr<testsupport::WindowedView> view_;
};

// The host is 360 wide and the row's parts sit 8 apart. The slider gets 360 − 56 − 56 − 28 − 24 =
// 196, starting at 64. The field starts at 64 + 196 + 8 = 268, and the unit at 268 + 56 + 8 = 332.
TEST_F(LabeledSliderTest, ARowShowsItsLabelSliderFieldAndUnitSideBySideWithTheValueFormatted) {
    show();
    ASSERT_EQ(shown(Row::hoverDelay), "0.40");
    EXPECT_EQ(shown(Row::width), "200");
    EXPECT_EQ(shown(Row::gap), "12");
    // Label 56 wide, the slider the width left, field 56, unit 28, 8 points apart.
    const auto frames = ui::Inspector(view_->host()).find("delay")->findKind("frame");
    ASSERT_EQ(frames.size(), 3u);
    const auto track = part("delay", "slider");
    const auto field = part("delay", "textField");
    EXPECT_EQ(frames[0].frame().origin.x, 0);
    EXPECT_EQ(frames[0].frame().size.width, 56);
    EXPECT_EQ(track.frame().origin.x, 64);
    EXPECT_EQ(track.frame().size.width, 360 - 56 - 56 - 28 - 3 * 8);
    EXPECT_EQ(field.frame().origin.x, 268);
    EXPECT_EQ(field.frame().size.width, 56);
    EXPECT_EQ(frames[2].frame().origin.x, 332);
    EXPECT_EQ(frames[2].frame().size.width, 28);
    EXPECT_EQ(centre(field.frame()).y, centre(track.frame()).y) << "centred vertically";
    EXPECT_EQ(field.element()->env.textAlignment, ui::TextAlignment::trailing);
    EXPECT_EQ(frames[0].text(), "Delay");
    EXPECT_EQ(frames[0].textKey(), "") << "shown as written";
    EXPECT_EQ(frames[2].text(), "sec");
    EXPECT_EQ(frames[2].foreground(),
              ui::Paint::secondary().resolve(ui::ColorScheme::light, ui::kStandardBlueLight));
    EXPECT_EQ(slider("delay").accessibilityLabel(), "Delay");
    // The accessibility value is the formatted number, a space, then the unit.
    EXPECT_EQ(slider("delay").accessibilityValue(), "0.40 sec");
    EXPECT_EQ(slider("width").accessibilityValue(), "200 pt");
    EXPECT_EQ(writes, 0) << "coming on screen writes nothing";
}

// Each text typed into a field and committed with Return (once or twice): what is stored and
// what the field shows after each Return, and how many writes the row made.
TEST_F(LabeledSliderTest, ReturnStoresTheTypedNumberClampedButNotSteppedAndShowsItFormatted) {
    struct After {
        double stored;
        std::string shown;
    };
    // afterEachReturn holds what is stored and shown after each Return in turn; writes is how many
    // times the binding's setter ran over all of them.
    struct Case {
        const char* name;
        Row row;
        std::string typed;
        std::vector<After> afterEachReturn;
        int writes;
    };
    // "150.6" is stored unrounded but shown as "151"; a second Return reads back "151", so 151 is
    // stored and the writes reach 2. "1,000" reads its comma as a decimal separator, giving 1,
    // which clamps to 100. Any text that does not parse writes nothing, and the field goes back to
    // the stored value formatted.
    const Case cases[] = {
        {"a decimal comma", Row::hoverDelay, "0,75", {{0.75, "0.75"}}, 1},
        {"between two stops, not stepped", Row::hoverDelay, "0.33", {{0.33, "0.33"}}, 1},
        {"between two stops of the width", Row::width, "155", {{155, "155"}}, 1},
        {"more digits than shown, then Return again stores what is shown",
         Row::width,
         "150.6",
         {{150.6, "151"}, {151, "151"}},
         2},
        {"above the range", Row::hoverDelay, "5", {{1.0, "1.00"}}, 1},
        {"below the range", Row::gap, "-100", {{-60, "-60"}}, 1},
        {"a negative number inside it", Row::gap, "-3", {{-3, "-3"}}, 1},
        {"a leading plus", Row::hoverDelay, "+0.5", {{0.5, "0.50"}}, 1},
        {"a comma is never a grouping separator", Row::width, "1,000", {{100, "100"}}, 1},
        {"an exponent", Row::width, "1e2", {{100, "100"}}, 1},
        {"infinity is the upper bound", Row::width, "inf", {{400, "400"}}, 1},
        {"minus infinity is the lower bound", Row::gap, "-INFINITY", {{-60, "-60"}}, 1},
        {"the value again is written again", Row::hoverDelay, "0.40", {{0.4, "0.40"}}, 1},
        {"empty", Row::hoverDelay, "", {{0.4, "0.40"}}, 0},
        {"letters", Row::hoverDelay, "abc", {{0.4, "0.40"}}, 0},
        {"a leading blank", Row::hoverDelay, " 0.5", {{0.4, "0.40"}}, 0},
        {"a trailing blank", Row::hoverDelay, "0.5 ", {{0.4, "0.40"}}, 0},
        {"a unit after the number", Row::hoverDelay, "0.5s", {{0.4, "0.40"}}, 0},
        {"not a number", Row::hoverDelay, "nan", {{0.4, "0.40"}}, 0},
        {"a sign alone", Row::gap, "-", {{12, "12"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset runs before show(), which zeroes the writes count, so the reset is never
        // counted and each case starts from the defaults.
        settings->resetToDefaults();
        show();
        retype(c.row, c.typed);
        ASSERT_EQ(shown(c.row), c.typed) << "the field shows what was typed until the commit";
        for (std::size_t i = 0; i < c.afterEachReturn.size(); ++i) {
            SCOPED_TRACE("Return " + std::to_string(i + 1));
            press(ui::keycode::returnKey);
            EXPECT_EQ(stored(c.row), c.afterEachReturn[i].stored);
            EXPECT_EQ(shown(c.row), c.afterEachReturn[i].shown);
        }
        EXPECT_EQ(writes, c.writes);
        // The field keeps the focus after each Return.
        EXPECT_TRUE(focused(c.row)) << "Return keeps the focus";
    }
}

// What the keyboard cannot type into the field, read as the commit reads it.
TEST_F(LabeledSliderTest, TheCommitsReadingTakesTheWholeTextAndNothingAroundIt) {
    // read is what parseTypedNumber returns, nullopt meaning the text is rejected.
    struct Case {
        const char* name;
        std::string text;
        std::optional<double> read;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Overflow reads as ±infinity rather than failing, and a commit then clamps it to a bound, as
    // the "inf" case above shows. NaN with a payload is rejected just like plain "nan".
    const Case cases[] = {
        {"a leading tab", "\t0.5", std::nullopt},
        {"a trailing line feed", "0.5\n", std::nullopt},
        {"a NUL byte inside",
         std::string("1\0"
                     "2",
                     3),
         std::nullopt},
        {"too large for a double", "1e999", inf},
        {"too large below zero", "-1e999", -inf},
        {"not a number with a payload", "nan(1)", std::nullopt},
        {"two commas", "1,2,3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LabeledSlider::parseTypedNumber(c.text), c.read);
    }
}

// 0.333 is shown as "0.33". The slider's press writes 1.0 while the field keeps the person's
// "0.6". Moving the focus to the width field then commits "0.6", so 0.6 replaces 1.0 and is
// reformatted as "0.60". Focusing the width field writes nothing there.
TEST_F(LabeledSliderTest, TheSliderMovingUnderAFocusedFieldLeavesItsTextAndTheFocusLossCommitsIt) {
    settings->setHoverDelay(0.333);
    show();
    ASSERT_EQ(shown(Row::hoverDelay), "0.33");
    clickField(Row::hoverDelay);
    ASSERT_TRUE(focused(Row::hoverDelay));
    EXPECT_EQ(shown(Row::hoverDelay), "0.33") << "gaining the focus rewrites nothing";
    EXPECT_EQ(stored(Row::hoverDelay), 0.333) << "gaining the focus commits nothing";
    EXPECT_EQ(writes, 0);

    retype(Row::hoverDelay, "0.6");
    pressSliderEnd(Row::hoverDelay);
    EXPECT_EQ(stored(Row::hoverDelay), 1.0) << "the slider wrote its upper bound";
    EXPECT_EQ(slider("delay").accessibilityValue(), "1.00 sec");
    EXPECT_TRUE(focused(Row::hoverDelay)) << "a press on the slider leaves the focus";
    EXPECT_EQ(shown(Row::hoverDelay), "0.6") << "the text is the person's while focused";

    // A click on the next row's field takes the focus away: the text typed is committed and
    // replaces what the slider set.
    clickField(Row::width);
    EXPECT_FALSE(focused(Row::hoverDelay));
    EXPECT_EQ(stored(Row::hoverDelay), 0.6);
    EXPECT_EQ(shown(Row::hoverDelay), "0.60");
    EXPECT_EQ(slider("delay").accessibilityValue(), "0.60 sec");
    EXPECT_EQ(writes, 2) << "the slider's write and the commit's";
    EXPECT_EQ(shown(Row::width), "200");
    EXPECT_EQ(stored(Row::width), 200);

    // Unfocused, the field follows the slider.
    pressSliderEnd(Row::hoverDelay);
    // With the focus gone, the field takes the slider's value again.
    EXPECT_EQ(shown(Row::hoverDelay), "1.00");
}

TEST_F(LabeledSliderTest, AChangeFromElsewhereShowsAtOnceUnlessTheFieldHasTheFocus) {
    show();
    settings->setHoverDelay(0.75);
    settle();
    EXPECT_EQ(shown(Row::hoverDelay), "0.75");
    settings->resetToDefaults();
    settle();
    EXPECT_EQ(shown(Row::hoverDelay), "0.40") << "the reset while unfocused";

    // The click leaves the caret after "0.40", so typing "7" gives "0.407".
    clickField(Row::hoverDelay);
    type("7");
    settings->resetToDefaults();
    settle();
    EXPECT_EQ(shown(Row::hoverDelay), "0.407") << "the reset while focused keeps the text";
    // Escape ends the editing, and losing the focus commits the text; two fraction digits then
    // show 0.407 as "0.41".
    press(ui::keycode::escape);
    EXPECT_EQ(stored(Row::hoverDelay), 0.407) << "the focus loss commits the text";
    EXPECT_EQ(shown(Row::hoverDelay), "0.41");
}

TEST_F(LabeledSliderTest, ARowThatLeavesWhileItsFieldHasTheFocusCommitsWhatWasTyped) {
    // The pane's body shows the row only while the observable is true, so setting it false removes
    // the row while its field still has the focus.
    struct Pane {
        LabeledSlider delay;
        std::shared_ptr<platform::observation::Observable<bool>> shown;
        ui::View body(ui::BodyContext&) const {
            return shown->get() ? ui::component(delay).tag("delay") : ui::verbatim("Other pane");
        }
    };
    auto visible = std::make_shared<platform::observation::Observable<bool>>(true);
    show({ui::component(Pane{row(Row::hoverDelay), visible})});
    retype(Row::hoverDelay, "0.6");
    visible->set(false);
    settle();
    EXPECT_FALSE(ui::Inspector(view_->host()).find("delay"));
    EXPECT_EQ(stored(Row::hoverDelay), 0.6) << "the focus left with the field";
}

// A value written outside the pane, beyond the row's range: the field shows it without grouping,
// so that even a focus leaving the field unedited reads it back as itself and stores the
// nearest bound.
TEST_F(LabeledSliderTest, AStoredValueBeyondTheRangeShowsWholeAndAnUneditedFocusLossClampsIt) {
    struct Case {
        const char* name;
        Row row;
        double storedOutside;
        const char* shownBefore;
        double storedAfter;
        const char* shownAfter;
    };
    // The delay case traces as follows: 12345.5 is shown as "12345.50" with no grouping. On the
    // focus loss that text reads back as 12345.5, which clamps to 1.0 and is shown as "1.00".
    const Case cases[] = {
        {"the width at 1000", Row::width, 1000, "1000", 400, "400"},
        {"the gap at -1000", Row::gap, -1000, "-1000", -60, "-60"},
        {"the delay at 12345.5", Row::hoverDelay, 12345.5, "12345.50", 1.0, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->resetToDefaults();
        // Stored before show(), so the field's first text is the out-of-range value.
        store(c.row, c.storedOutside);
        show();
        EXPECT_EQ(shown(c.row), c.shownBefore);
        clickField(c.row);
        press(ui::keycode::escape);
        EXPECT_EQ(stored(c.row), c.storedAfter);
        EXPECT_EQ(shown(c.row), c.shownAfter);
    }
}

TEST_F(LabeledSliderTest, NumbersShowInTheCurrentLocaleAsItIsWhenTheyAreShown) {
    // From here numbers are shown with a decimal comma, as the de_DE locale writes them.
    NSLocale::setCurrentLocale("de_DE");
    show();
    EXPECT_EQ(shown(Row::hoverDelay), "0,40");
    EXPECT_EQ(shown(Row::width), "200") << "fraction length 0 writes no separator";
    EXPECT_EQ(shown(Row::gap), "12");

    // Typed text accepts both a comma and a point whatever the locale, and is shown back in the
    // locale's form.
    retype(Row::hoverDelay, "0,75");
    press(ui::keycode::returnKey);
    EXPECT_EQ(stored(Row::hoverDelay), 0.75);
    EXPECT_EQ(shown(Row::hoverDelay), "0,75");
    EXPECT_EQ(slider("delay").accessibilityValue(), "0,75 sec");
    retype(Row::hoverDelay, "0.5");
    press(ui::keycode::returnKey);
    EXPECT_EQ(shown(Row::hoverDelay), "0,50") << "a point reads as well";
    retype(Row::width, "150.6");
    press(ui::keycode::returnKey);
    EXPECT_EQ(shown(Row::width), "151");
    retype(Row::gap, "-3");
    press(ui::keycode::returnKey);
    EXPECT_EQ(shown(Row::gap), "-3");

    // The locale changed at run time: the next number shown follows it.
    NSLocale::setCurrentLocale("en_US");
    settings->setHoverDelay(0.25);
    settle();
    EXPECT_EQ(shown(Row::hoverDelay), "0.25");

    // Ties go to the even neighbour.
    LabeledSlider::FormatStyle none{0}, two{2};
    // Halves round to the even neighbour: 150.5 gives 150, 151.5 gives 152, and 0.125, held
    // exactly in a double, gives 0.12.
    EXPECT_EQ(none.format(150.5), "150");
    EXPECT_EQ(none.format(151.5), "152");
    EXPECT_EQ(two.format(0.125), "0.12");
    // Whole numbers are written without grouping separators.
    EXPECT_EQ(none.format(1234567), "1234567");
}

// The row is bound to a plain observable holding NaN instead of the settings model. Its tag
// "delay" is the one Row::hoverDelay looks up.
TEST_F(LabeledSliderTest, AStoredValueThatIsNotANumberShowsAndSettles) {
    auto value = std::make_shared<platform::observation::Observable<double>>(
        std::numeric_limits<double>::quiet_NaN());
    show({ui::component(
              LabeledSlider{
                  "Delay", ui::Binding<double>::observed(value), {0.1, 1.0}, 0.05, "sec", {2}})
              .tag("delay")});
    EXPECT_EQ(shown(Row::hoverDelay), "NaN");
    EXPECT_EQ(slider("delay").accessibilityValue(), "NaN sec");
    // Asks the host to render one frame; it must succeed while the value is NaN.
    EXPECT_TRUE(view_->host().render(1));
    const auto builds = view_->host().buildCount();
    clickField(Row::hoverDelay);
    press(ui::keycode::escape);
    // "NaN" is rejected by the parser, so the focus loss writes nothing and the value stays NaN.
    EXPECT_TRUE(std::isnan(value->peek())) << "the shown \"NaN\" does not parse";
    EXPECT_EQ(shown(Row::hoverDelay), "NaN");
    settle();
    EXPECT_FALSE(view_->host().needsRebuild());
    // NaN never compares equal to itself, so a check that compares old and new values could see a
    // change on every pass. Here the rebuilds are bounded at two, one for gaining the focus and
    // one for losing it.
    EXPECT_LE(view_->host().buildCount(), builds + 2) << "one rebuild per focus change, no more";
}

// Through the machine: the person drags the knob and types into the field of the row shown in
// one of the application's windows, as they would in the settings window.
TEST_F(LabeledSliderTest, APersonDragsTheKnobAndTypesThroughTheMachinesInput) {
    // The window is titled, so its content lies below a title bar that global() has to step over.
    auto window = std::make_shared<appkit::NSWindow>(platform::cg::CGRectMake(200, 300, 360, 40),
                                                     appkit::NSWindowStyleMaskTitled);
    window->setContentView(
        std::make_shared<appkit::NSHostingView>(ui::component(row(Row::hoverDelay)).tag("delay")));
    window->makeKeyAndOrderFront();
    runtime.runUntilIdle();
    ui::ViewHost& content = window->contentView()->host();
    content.rebuildIfNeeded();
    const auto own = world.windowServer().ownWindows()->window(window->windowNumber());
    ASSERT_TRUE(own);
    // The window's frame in the window server's global coordinates, which the person's pointer
    // uses.
    const auto frame = world.windowServer().ownWindows()->globalFrame(own->state);
    // The content lies under the title bar.
    const double top = frame.size.height - window->contentView()->frame().size.height;
    // Maps a point in the content view to a global point: the frame's origin plus the title bar
    // offset.
    auto global = [&](ui::CGPoint local) {
        return platform::cg::CGPoint{frame.origin.x + local.x, frame.origin.y + top + local.y};
    };
    auto find = [&](const char* kind) {
        return ui::Inspector(content).find("delay")->findKind(kind).front();
    };
    sim::Person person(world, runtime);

    const ui::CGRect track = find("slider").frame();
    // A rest of zero puts the pointer at the slider's left end without waiting.
    person.rest(global({track.origin.x + 8, centre(track).y}), std::chrono::milliseconds(0));
    world.input().mouseDown();
    // Running until idle after each step lets each event be dispatched before the next one
    // arrives.
    runtime.runUntilIdle();
    // The drag ends at the track's right edge, so the slider writes its upper bound, 1.0.
    world.input().movePointer(global({track.origin.x + track.size.width, centre(track).y}));
    runtime.runUntilIdle();
    world.input().mouseUp();
    runtime.runUntilIdle();
    content.rebuildIfNeeded();
    EXPECT_EQ(settings->hoverDelay(), 1.0);
    EXPECT_EQ(find("textField").text(), "1.00");

    person.rest(global(centre(find("textField").frame())), std::chrono::milliseconds(0));
    person.click();
    // Four deletes clear "1.00", which is four characters long.
    for (int i = 0; i < 4; ++i) person.press(ui::keycode::deleteBackward);
    person.type("0,75");
    // The comma reads as a decimal point, so 0.75 is stored; with the current locale the field
    // then shows "0.75".
    person.press(ui::keycode::returnKey);
    content.rebuildIfNeeded();
    EXPECT_EQ(settings->hoverDelay(), 0.75);
    EXPECT_EQ(find("textField").text(), "0.75");
}

}  // namespace
}  // namespace vistrel
