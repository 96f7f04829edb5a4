// The inspector's searches: a search for one view answers the first match in tree order (depth
// first, a view before its children, children in order), from the view it starts at, and passes
// over views on their way out; the searches for many list every match in that same order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {
namespace {

using platform::observation::Observable;
using platform::observation::withAnimation;

// "x" four times: one on its way out (first in tree order), one deep in the first column, one
// at the top of the second column and one below it; two texts reading "same".
struct Tree {
    std::shared_ptr<Observable<bool>> shown;
    View body(BodyContext&) const {
        return hStack(
            0, VerticalAlignment::top,
            {shown->get() ? verbatim("leaving").tag("x").transition(Transition::opacity()) : View(),
             vStack(0, HorizontalAlignment::leading,
                    {vStack(0, HorizontalAlignment::leading,
                            {verbatim("deep").tag("x"), verbatim("same").tag("first same")}),
                     verbatim("same").tag("second same")})
                 .tag("first column"),
             vStack(0, HorizontalAlignment::leading,
                    {verbatim("top").tag("x"), verbatim("below").tag("x")})
                 .tag("second column")});
    }
};

class InspectorSearch : public ::testing::Test {
  protected:
    InspectorSearch() {
        host->setFrame({{0, 0}, {400, 200}});
        host->rebuildIfNeeded();
        // The first "x" leaves in an animated change: it stays in the tree until its
        // transition ends.
        withAnimation(Animation::linear(1), [&] { shown->set(false); });
        host->rebuildIfNeeded();
    }

    platform::runtime::DeterministicRuntime runtime;
    std::shared_ptr<Observable<bool>> shown = std::make_shared<Observable<bool>>(true);
    std::unique_ptr<ViewHost> host = std::make_unique<ViewHost>(component(Tree{shown}));
};

// The view's tag, or that of the tag around it (a search by text finds the text itself).
std::optional<std::string> tagOf(const InspectedView& view) {
    if (auto tag = view.tag()) return tag;
    const auto parent = view.parent();
    return parent ? parent->tag() : std::nullopt;
}

std::vector<std::string> texts(const std::vector<InspectedView>& views) {
    std::vector<std::string> out;
    for (const auto& view : views) out.push_back(view.text().value_or("?"));
    return out;
}

TEST_F(InspectorSearch, ASearchForOneViewAnswersTheFirstMatchInTreeOrder) {
    const Inspector inspector(*host);
    struct Case {
        const char* name;
        std::function<std::optional<InspectedView>()> search;
        std::optional<std::string> tag, text;  // of the view found; nothing: none found
    };
    const Case cases[] = {
        {"by tag: the deep match of the first column before the later, shallower ones",
         [&] { return inspector.find("x"); }, "x", "deep"},
        {"by tag from a subtree: its first match, nothing before it",
         [&] { return inspector.find("second column")->find("x"); }, "x", "top"},
        {"by text: the first of two views with that text",
         [&] { return inspector.findText("same"); }, "first same", "same"},
        {"a view on its way out, for what leaves", [&] { return inspector.findLeaving("x"); }, "x",
         "leaving"},
        {"by tag, nothing matching", [&] { return inspector.find("y"); }, {}, {}},
        {"by text, nothing matching", [&] { return inspector.findText("none"); }, {}, {}},
        {"on its way out, nothing leaving under the view",
         [&] { return inspector.find("second column")->findLeaving("x"); },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = c.search();
        ASSERT_EQ(found.has_value(), c.tag.has_value());
        if (!found) continue;
        EXPECT_EQ(tagOf(*found), c.tag);
        EXPECT_EQ(found->text(), c.text);
    }
}

TEST_F(InspectorSearch, TheSearchesForManyListEveryMatchInTreeOrderWithoutTheLeavingOnes) {
    const Inspector inspector(*host);
    const std::vector<std::string> inOrder = {"deep", "top", "below"};
    EXPECT_EQ(texts(inspector.findAll("x")), inOrder);
    EXPECT_EQ(texts(inspector.findWhere([](const InspectedView& view) {
                  return view.tag() == std::optional<std::string>("x");
              })),
              inOrder);
    EXPECT_EQ(texts(inspector.find("first column")->findWhere([](const InspectedView& view) {
                  return view.text() == std::optional<std::string>("same") && view.kind() == "text";
              })),
              (std::vector<std::string>{"same", "same"}));
}

}  // namespace
}  // namespace platform::ui
