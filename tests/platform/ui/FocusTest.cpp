// The focus chain and keys: a text field edited through key presses, Return submitting once,
// Tab and Shift-Tab along the form's fields in tree order (disabled ones skipped), a click
// focusing a field, and the focus leaving with a field that leaves the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/Form.h"
#include "platform/ui/controls/TextField.h"
#include "tests/platform/ui/Centre.h"

namespace platform::ui {
namespace {

using platform::observation::Observable;
using Text = std::shared_ptr<Observable<std::string>>;

// typed gives an event with characters only, with code and modifiers zero; key gives one with a
// key code and optional modifiers but empty characters, so the two kinds of input never mix in one
// event.
KeyEvent typed(std::string characters) { return {std::move(characters), 0, 0}; }
KeyEvent key(std::uint16_t code, std::uint32_t modifiers = 0) { return {"", code, modifiers}; }

using testing::centre;

class FocusTest : public ::testing::Test {
  protected:
    // Tests drain this runtime with runUntilIdle after each input so queued work has run before
    // they assert.
    platform::runtime::DeterministicRuntime runtime;
    Text name = std::make_shared<Observable<std::string>>("");
    Text city = std::make_shared<Observable<std::string>>("Oslo");
    Text code = std::make_shared<Observable<std::string>>("");
    int submits = 0;

    // A form of three fields in two sections; the second section's field is disabled when
    // asked.
    View threeFields(bool codeDisabled) {
        // Only the name field gets these options, so Return submits only from it and the city
        // field's Return leaves submits unchanged.
        TextFieldOptions options;
        options.onSubmit = [this] { ++submits; };
        return form(
            {section(
                 text("Person"),
                 {labeledContent(
                      text("Name"),
                      textField("Name", Binding<std::string>::observed(name), options).tag("name")),
                  labeledContent(
                      text("City"),
                      textField("City", Binding<std::string>::observed(city)).tag("city"))}),
             section(text("Account"),
                     {labeledContent(text("Code"),
                                     textField("Code", Binding<std::string>::observed(code))
                                         .disabled(codeDisabled)
                                         .tag("code"))})});
    }
    // The frame and one rebuild give every field a frame before the test clicks centre(frame) or
    // sends keys.
    std::unique_ptr<ViewHost> host(View view) {
        auto h = std::make_unique<ViewHost>(std::move(view));
        h->setFrame({{0, 0}, {400, 300}});
        h->rebuildIfNeeded();
        return h;
    }
    // Checks the tags in this fixed order and answers the first focused one, or "" when none is; a
    // field tagged otherwise, like "other" below, also reads as "".
    std::string focused(ViewHost& h) {
        for (const char* tag : {"name", "city", "code"}) {
            auto v = Inspector(h).find(tag);
            if (v && v->isFocused()) return tag;
        }
        return "";
    }
    // keyDown's answer is dropped here, so steps that check whether a key was handled call keyDown
    // directly and drain the runtime themselves.
    void press(ViewHost& h, const KeyEvent& event) {
        h.keyDown(event);
        runtime.runUntilIdle();
    }
};

// Traced edit: "A","d","a" give "Ada"; deleteBackward drops the last "a" to "Ad"; leftArrow puts
// the caret between A and d, so "é" gives "Aéd"; rightArrow returns to the end and "!" gives
// "Aéd!".
TEST_F(FocusTest, ATextFieldEditsThroughKeysSubmitsOnceOnReturnAndKeepsItsTextWhenFocusLeaves) {
    auto h = host(threeFields(false));
    EXPECT_FALSE(h->keyDown(typed("x"))) << "nothing has the focus yet";
    h->click(centre(Inspector(*h).find("name")->frame()));
    runtime.runUntilIdle();
    EXPECT_EQ(focused(*h), "name");
    for (const char* s : {"A", "d", "a"}) press(*h, typed(s));
    EXPECT_EQ(name->peek(), "Ada");
    press(*h, key(keycode::deleteBackward));
    press(*h, key(keycode::leftArrow));
    press(*h, typed("é"));
    EXPECT_EQ(name->peek(), "Aéd");
    press(*h, key(keycode::rightArrow));
    press(*h, typed("!"));
    EXPECT_EQ(name->peek(), "Aéd!");
    // Return is handled by the focused name field, and after the drain its onSubmit has run
    // exactly once.
    EXPECT_TRUE(h->keyDown(key(keycode::returnKey)));
    runtime.runUntilIdle();
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(h->keyDown({"\x01", 0, 0})) << "a control character types nothing";
    // Tab: the next field edits, the first keeps its text.
    press(*h, key(keycode::tab));
    EXPECT_EQ(focused(*h), "city");
    press(*h, typed("s"));
    EXPECT_EQ(city->peek(), "Oslos") << "the caret starts at the end";
    EXPECT_EQ(name->peek(), "Aéd!");
    EXPECT_EQ(Inspector(*h).find("name")->text(), "Aéd!");
    press(*h, key(keycode::returnKey));
    EXPECT_EQ(submits, 1) << "the city field has no submit action";
    // Escape ends editing: keys reach no field.
    press(*h, key(keycode::escape));
    EXPECT_EQ(focused(*h), "");
    EXPECT_FALSE(h->keyDown(typed("z")));
}

// Each row is the focus after each Tab, starting with nothing focused: forward the first Tab
// reaches name, backward it reaches code; with code disabled, the Tab after city wraps straight to
// name.
TEST_F(FocusTest, TabAndShiftTabFollowTheFormsOrderSkippingDisabledFieldsAndWrapAround) {
    struct Case {
        const char* name;
        bool codeDisabled;
        std::uint32_t modifiers;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"forward", false, 0, {"name", "city", "code", "name"}},
        {"backward", false, KeyModifierShift, {"code", "city", "name", "code"}},
        {"forward past a disabled field", true, 0, {"name", "city", "name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case makes every run start with no focus.
        auto h = host(threeFields(c.codeDisabled));
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            // Every Tab must be handled, including the one that wraps past the last field.
            EXPECT_TRUE(h->keyDown(key(keycode::tab, c.modifiers)));
            runtime.runUntilIdle();
            seen.push_back(focused(*h));
        }
        EXPECT_EQ(seen, c.order);
    }
}

// wanted is the name field's focus binding, written both ways; shown decides whether the name
// field is in the tree at all.
TEST_F(FocusTest, AFocusBindingFollowsTheFocusMovesItAndTurnsFalseWhenTheFieldLeaves) {
    auto wanted = std::make_shared<Observable<bool>>(false);
    auto shown = std::make_shared<Observable<bool>>(true);
    // Explicit identities: without them the second field would take the first one's place.
    struct Screen {
        Text name;
        std::shared_ptr<Observable<bool>> wanted, shown;
        // body reads shown with get(), so the test expects a change to shown to rebuild the screen
        // without the name field.
        View body(BodyContext&) const {
            TextFieldOptions options;
            options.focused = Binding<bool>::observed(wanted);
            return vStack(
                8, HorizontalAlignment::leading,
                {shown->get() ? textField("Name", Binding<std::string>::observed(name), options)
                                    .tag("name")
                                    .id(1)
                              : View(),
                 textField("Other", Binding<std::string>::constant("")).tag("other").id(2)});
        }
    };
    // The Screen holds the same shared observables as the test, so sets here reach the component's
    // body and binding.
    auto h = host(component(Screen{name, wanted, shown}));
    // Setting the binding to true moves the focus to the name field once the runtime has run.
    wanted->set(true);
    runtime.runUntilIdle();
    EXPECT_TRUE(Inspector(*h).find("name")->isFocused()) << "the code moved the focus";
    press(*h, key(keycode::tab));
    EXPECT_TRUE(Inspector(*h).find("other")->isFocused());
    EXPECT_FALSE(wanted->peek()) << "the binding follows the focus";
    h->click(centre(Inspector(*h).find("name")->frame()));
    runtime.runUntilIdle();
    EXPECT_TRUE(wanted->peek());
    press(*h, typed("x"));
    shown->set(false);
    runtime.runUntilIdle();
    EXPECT_FALSE(wanted->peek()) << "focus left with the field";
    EXPECT_FALSE(h->keyDown(typed("y")));
    EXPECT_EQ(name->peek(), "x");
}

}  // namespace
}  // namespace platform::ui
