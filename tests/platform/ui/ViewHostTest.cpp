// The host's life cycle of views: state by identity across rebuilds, hooks, keyed tasks,
// rebuilds after observed model changes, pointer dispatch and animation intent.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Sleep.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {
namespace {

using namespace std::chrono_literals;
using Log = std::shared_ptr<std::vector<std::string>>;
using platform::observation::withAnimation;

class ViewHostTest : public ::testing::Test {
  protected:
    platform::runtime::DeterministicRuntime runtime;
    Log log = std::make_shared<std::vector<std::string>>();
    // Returns what was logged so far and leaves the log empty, so each check sees only what
    // happened since the previous drain.
    std::vector<std::string> drain() { return std::exchange(*log, {}); }
};

// A row whose count is view state, with a task keyed by `key` and life-cycle hooks.
struct Row {
    std::string name;
    int key = 0;
    Log log;
    std::shared_ptr<State<int>*> exposed;  // lets the test write the state

    View body(BodyContext& context) const {
        auto count = context.state<int>("count", 0);
        // The state handle is copied into a shared_ptr so its address outlives body; `keep` holds
        // it and `exposed`, when set, points at it.
        auto state = std::make_shared<State<int>>(count);
        if (exposed) *exposed = state.get();
        // `keep` is mutable because body is const; it is replaced on each build of this Row.
        keep = state;
        // The hooks and the task outlive this call, so they capture copies of the log, name and
        // key rather than `this`.
        Log l = log;
        const std::string n = name;
        const int k = key;
        return verbatim(name + ":" + std::to_string(count.get()))
            .tag(name)
            .onAppear([l, n] { l->push_back("appear " + n); })
            .onDisappear([l, n] { l->push_back("disappear " + n); })
            .onChange<int>(key,
                           [l, n](const int& o, const int& v) {
                               // Called when `key` differs from its previous value, logging
                               // old->new; the first build logs nothing here.
                               l->push_back("change " + n + " " + std::to_string(o) + "->" +
                                            std::to_string(v));
                           })
            .task(key, [l, n, k]() -> platform::runtime::Task<void> {
                l->push_back("task " + n + " " + std::to_string(k));
                // The task sleeps an hour of virtual time; sleep yields false when the task is
                // cancelled first, and only then is "cancelled" logged.
                const bool slept = co_await platform::runtime::sleep(1h);
                if (!slept) l->push_back("cancelled " + n + " " + std::to_string(k));
            });
    }
    mutable std::shared_ptr<State<int>> keep;
};

View rows(const std::vector<std::pair<std::string, int>>& list, Log log,
          std::shared_ptr<State<int>*> exposeFirst = nullptr) {
    std::vector<View> children;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Each Row's identity is its name, set with id(), not its position, so a row keeps its
        // state when it moves; only the first row gets `exposeFirst`.
        children.push_back(
            component(Row{list[i].first, list[i].second, log, i == 0 ? exposeFirst : nullptr})
                .id(list[i].first));
    }
    return vStack(4, HorizontalAlignment::leading, std::move(children));
}

TEST_F(ViewHostTest, StateSurvivesForAStayingIdentityAndIsDroppedWithItsTaskWhenItLeaves) {
    auto first = std::make_shared<State<int>*>(nullptr);
    ViewHost host(rows({{"a", 1}, {"b", 1}}, log, first));
    host.setFrame({{0, 0}, {200, 100}});
    host.rebuildIfNeeded();
    runtime.runUntilIdle();
    // Every appear hook runs before any task starts.
    EXPECT_EQ(drain(), (std::vector<std::string>{"appear a", "appear b", "task a 1", "task b 1"}));
    (*first)->set(5);
    runtime.runUntilIdle();
    EXPECT_EQ(Inspector(host).find("a")->text(), "a:5");

    // b goes; a stays (now second) and keeps its count; c is new.
    host.setRoot(rows({{"c", 1}, {"a", 1}}, log));
    runtime.runUntilIdle();
    EXPECT_EQ(Inspector(host).find("a")->text(), "a:5");
    EXPECT_EQ(Inspector(host).find("c")->text(), "c:0");
    // The disappear and appear hooks come before b's task is cancelled and c's task starts.
    EXPECT_EQ(drain(),
              (std::vector<std::string>{"disappear b", "appear c", "cancelled b 1", "task c 1"}));
    // b comes back fresh.
    host.setRoot(rows({{"b", 1}, {"a", 1}}, log));
    runtime.runUntilIdle();
    // b's old state left with it, so it starts over at 0.
    EXPECT_EQ(Inspector(host).find("b")->text(), "b:0");
}

TEST_F(ViewHostTest, KeyedTaskRestartsWhenItsKeyChangesAndChangeHooksSkipTheFirstValue) {
    ViewHost host(rows({{"a", 1}}, log));
    host.rebuildIfNeeded();
    runtime.runUntilIdle();
    drain();
    // Rebuilding with an equal key runs no hook and leaves the running task alone.
    host.setRoot(rows({{"a", 1}}, log));  // same key: nothing
    runtime.runUntilIdle();
    EXPECT_TRUE(drain().empty());
    host.setRoot(rows({{"a", 2}}, log));
    runtime.runUntilIdle();
    // On a new key the change hook logs 1->2, then the old task is cancelled before the task for
    // key 2 starts.
    EXPECT_EQ(drain(), (std::vector<std::string>{"change a 1->2", "cancelled a 1", "task a 2"}));
}

TEST_F(ViewHostTest, AnObservedModelChangeRebuildsOnTheMainQueue) {
    platform::observation::Observable<std::string> title("one");
    struct Title {
        platform::observation::Observable<std::string>* model;
        View body(BodyContext&) const { return verbatim(model->get()).tag("title"); }
    };
    ViewHost host(component(Title{&title}));
    host.rebuildIfNeeded();
    const auto builds = host.buildCount();
    title.set("two");
    // The set marks the host at once, but the build waits for the queue, which runUntilIdle
    // drains.
    EXPECT_TRUE(host.needsRebuild());
    runtime.runUntilIdle();
    EXPECT_EQ(host.buildCount(), builds + 1);
    EXPECT_EQ(Inspector(host).find("title")->text(), "two");
    // An equal value is not a change, so the build count stays.
    title.set("two");  // no change, no rebuild
    runtime.runUntilIdle();
    EXPECT_EQ(host.buildCount(), builds + 1);
}

TEST_F(ViewHostTest, HoverLeavesTheOldViewBeforeEnteringTheNextAdjacentOne) {
    auto hover = [this](const char* name) {
        Log l = log;
        std::string n = name;
        return color(Paint::gray()).frame(50, 50).onHover([l, n](bool inside) {
            l->push_back(n + (inside ? " in" : " out"));
        });
    };
    // With spacing 0, A covers x 0 to 50 and B x 50 to 100.
    ViewHost host(hStack(0, VerticalAlignment::center, {hover("A"), hover("B")}));
    host.setFrame({{0, 0}, {100, 50}});
    host.pointerMoved({25, 25});
    // A second move inside A logs nothing more; only crossings are reported.
    host.pointerMoved({30, 25});
    host.pointerMoved({75, 25});
    host.pointerExited();
    // Moving from A into B logs A's exit before B's entry; leaving the host ends the hover over B.
    EXPECT_EQ(drain(), (std::vector<std::string>{"A in", "A out", "B in", "B out"}));
}

TEST_F(ViewHostTest, ClicksGoToTheTopmostHandlerThroughABorderAndADisabledButtonSwallowsThem) {
    Log l = log;
    auto tapped = [l](std::string n) { return [l, n] { l->push_back(n); }; };
    // Later children lie on top: the 20 by 20 button at the top-left corner over the card, and the
    // disabled 10 by 10 button 50 in from the leading edge.
    ViewHost host(zStack(alignment::topLeading,
                         {color(Paint::gray()).frame(100, 100).onTapGesture(tapped("card")),
                          button(tapped("button"), color(Paint::red()).frame(20, 20)),
                          button(tapped("off"), color(Paint::red()).frame(10, 10))
                              .disabled(true)
                              .padding(kLeading, 50)})
                      // A border over everything takes the pointer only along its line.
                      .overlay(Shape::rectangle().stroke(Paint::black(), 1)));
    host.setFrame({{0, 0}, {100, 100}});
    host.click({10, 10});
    host.click({80, 80});
    host.click({55, 5});
    // (10,10) hits the button over the card; (80,80) passes through the border's interior to the
    // card; (55,5) lands on the disabled button, which swallows it, so neither "off" nor "card" is
    // logged.
    EXPECT_EQ(drain(), (std::vector<std::string>{"button", "card"}));
}

TEST_F(ViewHostTest, PaintsResolveWithTheSchemeAndASubtreeOverride) {
    auto view =
        vStack(0, HorizontalAlignment::center,
               {color(Paint::primary().opacity(0.5)).frame(10, 10).tag("outer"),
                color(Paint::primary()).frame(10, 10).tag("inner").colorScheme(ColorScheme::dark),
                verbatim("x").foreground(Paint::accent()).tag("accent")});
    ViewHost host(view);
    host.setColorScheme(ColorScheme::light);
    Inspector light(host);
    // 0.425 is half the light primary's alpha; the subtree override makes `inner` resolve primary
    // as in dark, white at 0.9.
    EXPECT_EQ(light.find("outer")->fill(), (RGBA{0, 0, 0, 0.425}));
    EXPECT_EQ(light.find("inner")->fill(), (RGBA{1, 1, 1, 0.9}));
    EXPECT_EQ(light.find("accent")->foreground(), kStandardBlueLight);
    host.setColorScheme(ColorScheme::dark);
    Inspector dark(host);
    // In dark the primary is white at 0.9, halved by the 0.5 opacity to 0.45.
    EXPECT_EQ(dark.find("outer")->fill(), (RGBA{1, 1, 1, 0.45}));
    EXPECT_EQ(dark.find("inner")->colorScheme(), ColorScheme::dark);
    // The system appearance is process-wide; its accent replaces the standard blue once the host
    // rebuilds.
    setSystemAppearance({ColorScheme::light, {1, 0, 0.5, 1}});
    host.rebuild();
    EXPECT_EQ(Inspector(host).find("accent")->foreground(), (RGBA{1, 0, 0.5, 1}));
    setSystemAppearance({});
}

// A view whose badge fades in with an opacity transition when `shown` turns true.
struct Fader {
    std::shared_ptr<State<bool>*> exposed;
    View body(BodyContext& context) const {
        auto shown = context.state<bool>("shown", false);
        // `exposed` must be non-null; `keep` holds the copied handle so the pointer written
        // through it stays valid after body returns.
        keep = std::make_shared<State<bool>>(shown);
        *exposed = keep.get();
        return zStack(
            alignment::center,
            {color(Paint::gray()).frame(40, 40).opacity(shown.get() ? 1.0 : 0.4).tag("dim"),
             shown.get() ? verbatim("!").transition(Transition::opacity()).tag("badge") : View()});
    }
    mutable std::shared_ptr<State<bool>> keep;
};

TEST_F(ViewHostTest, ChangesInAnAnimationArePresentedAlongItsCurveInVirtualTime) {
    auto exposed = std::make_shared<State<bool>*>(nullptr);
    ViewHost host(component(Fader{exposed}));
    host.setFrame({{0, 0}, {40, 40}});
    host.rebuildIfNeeded();
    const Animation fade = Animation::easeInOut(0.12);
    withAnimation(fade, [&] { (*exposed)->set(true); });
    runtime.runUntilIdle();
    const auto start = runtime.now();
    Inspector inspector(host);
    auto dim = inspector.find("dim");
    // opacity() is already the target 1, while presentedOpacity follows the ease-in-out curve from
    // 0.4.
    EXPECT_EQ(dim->opacity(), 1.0);
    EXPECT_EQ(dim->animation(), fade);
    EXPECT_DOUBLE_EQ(dim->presentedOpacity(start), 0.4);
    // At 60 ms, half of the 0.12 s duration, the curve is at half progress: 0.4 + (1 − 0.4) × 0.5
    // = 0.7.
    EXPECT_DOUBLE_EQ(dim->presentedOpacity(start + 60ms), 0.7);
    EXPECT_DOUBLE_EQ(dim->presentedOpacity(start + 120ms), 1.0);
    auto badge = inspector.find("badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->transition(), Transition::opacity());
    // The inserted badge fades in under the same animation, half visible at the midpoint.
    EXPECT_DOUBLE_EQ(badge->presentedOpacity(start + 60ms), 0.5);
    // Without an animation the change is immediate.
    (*exposed)->set(false);
    runtime.runUntilIdle();
    // With no animation the presented value is the target straight away, and the badge is gone at
    // once.
    EXPECT_DOUBLE_EQ(Inspector(host).find("dim")->presentedOpacity(runtime.now()), 0.4);
    EXPECT_FALSE(Inspector(host).find("badge"));
}

TEST_F(ViewHostTest, DestroyingTheHostCancelsItsTasks) {
    {
        // The host lives only in this scope; its task is still asleep when the scope ends.
        ViewHost host(rows({{"a", 1}}, log));
        host.rebuildIfNeeded();
        runtime.runUntilIdle();
    }
    // One more run before the log is checked.
    runtime.runUntilIdle();
    // The hour-long sleep had not ended, so "cancelled" is logged because destroying the host
    // cancelled the task.
    EXPECT_EQ(drain(), (std::vector<std::string>{"appear a", "task a 1", "cancelled a 1"}));
}

}  // namespace
}  // namespace platform::ui
