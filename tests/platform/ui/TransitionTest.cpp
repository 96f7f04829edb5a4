// Removal transitions: a view removed in an animated change stays in the tree, presented along
// its way out and taking no input, until its transition ends; then it is dropped with its
// state. One that comes back on its way out is itself again, state and all. Offsets and frames
// that change in an animated change are presented along the animation.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"
#include "tests/platform/ui/Centre.h"

namespace platform::ui {
namespace {

using namespace std::chrono_literals;
using platform::observation::Observable;
using platform::observation::withAnimation;

// A badge with a count of its own (state) that a tap raises.
struct Badge {
    // Each Badge instance has its own "count" state; the tap closure captures the state handle by
    // value so it can raise it after body returns.
    View body(BodyContext& context) const {
        auto count = context.state<int>("count", 0);
        return verbatim(std::to_string(count.get()))
            .frame(30, 30)
            .onTapGesture([count] { count.set(count.get() + 1); })
            .tag("count");
    }
};

struct Panel {
    std::shared_ptr<Observable<bool>> shown;
    Transition transition;
    // The badge exists only while `shown` is true; when it turns false in an animated change,
    // `transition` governs how it leaves.
    View body(BodyContext&) const {
        return zStack(
            alignment::center,
            {color(Paint::gray()).frame(60, 60),
             shown->get() ? component(Badge{}).transition(transition).tag("badge") : View()});
    }
};

class TransitionTest : public ::testing::Test {
  protected:
    platform::runtime::DeterministicRuntime runtime;
    // Shared with every Panel the fixture builds and true from the start, so each host first shows
    // the badge.
    std::shared_ptr<Observable<bool>> shown = std::make_shared<Observable<bool>>(true);

    std::unique_ptr<ViewHost> host(Transition transition) {
        auto h = std::make_unique<ViewHost>(component(Panel{shown, transition}));
        // The host matches the panel's 60 by 60 size, so the badge sits at its centre.
        h->setFrame({{0, 0}, {60, 60}});
        // Builds now so the badge exists before the test inspects or taps it.
        h->rebuildIfNeeded();
        return h;
    }
    void tapCount(ViewHost& h) {
        h.click(testing::centre(Inspector(h).find("count")->frame()));
        // Rebuilds so the raised count shows in the next inspection.
        h.rebuildIfNeeded();
    }
};

TEST_F(TransitionTest, ARemovedViewIsPresentedOnItsWayOutThenDroppedWithItsState) {
    struct Case {
        const char* name;
        Transition transition;
        double opacityHalfway, scaleHalfway;
    };
    const Case cases[] = {
        {"opacity", Transition::opacity(), 0.5, 1},
        {"scale", Transition::scale(), 1, 0.5},
        {"scale and opacity", Transition::scaleAndOpacity(), 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh host from a shown badge while the runtime and its clock are
        // shared, so times are taken from runtime.now().
        shown->set(true);
        auto h = host(c.transition);
        tapCount(*h);
        ASSERT_EQ(Inspector(*h).find("count")->text(), "1");
        withAnimation(Animation::linear(0.2), [&] { shown->set(false); });
        h->rebuildIfNeeded();
        const auto start = runtime.now();
        // find sees only the live tree; findLeaving sees only views on their way out.
        EXPECT_FALSE(Inspector(*h).find("badge")) << "gone for what the tree holds";
        auto badge = Inspector(*h).findLeaving("badge");
        ASSERT_TRUE(badge) << "kept while it leaves";
        EXPECT_TRUE(badge->isLeaving());
        EXPECT_EQ(badge->animation(), Animation::linear(0.2));
        EXPECT_DOUBLE_EQ(badge->presentedOpacity(start + 100ms), c.opacityHalfway);
        EXPECT_DOUBLE_EQ(badge->presentedScale(start + 100ms), c.scaleHalfway);
        EXPECT_DOUBLE_EQ(badge->presentedOpacity(start + 200ms), c.transition.fades() ? 0 : 1);
        // It takes no input on its way out.
        h->click(testing::centre(badge->frame()));
        h->rebuildIfNeeded();
        // The count is still "1": the click on the leaving badge's centre reached no handler.
        EXPECT_EQ(Inspector(*h).findLeaving("count")->text(), "1");
        // At 199 ms the badge is still leaving; 1 ms more reaches exactly 200 ms, the end of the
        // 0.2 s animation, when it must be gone.
        runtime.advance(199ms);
        EXPECT_TRUE(Inspector(*h).findLeaving("badge"));
        runtime.advance(1ms);
        EXPECT_FALSE(Inspector(*h).findLeaving("badge")) << "dropped when the transition ended";
        shown->set(true);
        runtime.runUntilIdle();
        // A badge shown after the drop is a new one whose count starts at 0.
        EXPECT_EQ(Inspector(*h).find("count")->text(), "0") << "its state went with it";
    }
}

TEST_F(TransitionTest, AViewThatComesBackOnItsWayOutKeepsItsState) {
    auto h = host(Transition::opacity());
    tapCount(*h);
    withAnimation(Animation::linear(0.2), [&] { shown->set(false); });
    h->rebuildIfNeeded();
    // Halfway out, at 100 ms of 200, the badge is shown again.
    runtime.advance(100ms);
    shown->set(true);
    runtime.runUntilIdle();
    auto badge = Inspector(*h).find("badge");
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isLeaving());
    EXPECT_FALSE(Inspector(*h).findLeaving("badge"));
    // The returning badge is the same view, not a second copy beside one still leaving.
    EXPECT_EQ(Inspector(*h).findAll("badge").size(), 1u);
    EXPECT_EQ(badge->find("count")->text(), "1");
    // Passing the 200 ms where the old removal would have ended must drop neither the badge nor
    // its count.
    runtime.advance(1s);
    EXPECT_EQ(Inspector(*h).find("count")->text(), "1") << "the old way out dropped nothing";
}

TEST_F(TransitionTest, WithoutAnAnimationARemovedViewGoesAtOnce) {
    auto h = host(Transition::opacity());
    // Set outside withAnimation, so no transition runs.
    shown->set(false);
    h->rebuildIfNeeded();
    EXPECT_FALSE(Inspector(*h).find("badge"));
}

TEST_F(TransitionTest, OffsetAndFrameChangesArePresentedAlongTheirAnimation) {
    auto moved = std::make_shared<Observable<bool>>(false);
    struct Mover {
        std::shared_ptr<Observable<bool>> moved;
        View body(BodyContext&) const {
            const bool m = moved->get();
            // The dot's offset (0 to 100) and the bar's width (40 to 80) change in the same
            // animated change.
            return vStack(0, HorizontalAlignment::leading,
                          {color(Paint::red()).frame(20, 20).offset(m ? 100 : 0, 0).tag("dot"),
                           color(Paint::blue()).frame(m ? 80 : 40, 10).tag("bar")})
                .frame(200, 100, alignment::topLeading);
        }
    };
    ViewHost h(component(Mover{moved}));
    h.setFrame({{0, 0}, {200, 100}});
    h.rebuildIfNeeded();
    // The dot's frame before the change, the reference for its presented positions.
    const CGRect dot = Inspector(h).find("dot")->frame();
    withAnimation(Animation::linear(0.2), [&] { moved->set(true); });
    runtime.runUntilIdle();
    const auto start = runtime.now();
    Inspector inspector(h);
    auto movedDot = inspector.find("dot"), bar = inspector.find("bar");
    // offset() reports the new target at once, while presentedFrame moves from the old x along the
    // linear curve: +50 at 100 ms, half of the 100 offset, and +100 at the end.
    EXPECT_EQ(movedDot->offset(), (CGPoint{100, 0}));
    EXPECT_DOUBLE_EQ(movedDot->presentedFrame(start).origin.x, dot.origin.x);
    EXPECT_DOUBLE_EQ(movedDot->presentedFrame(start + 100ms).origin.x, dot.origin.x + 50);
    EXPECT_DOUBLE_EQ(movedDot->presentedFrame(start + 200ms).origin.x, dot.origin.x + 100);
    EXPECT_EQ(bar->animation(), Animation::linear(0.2));
    EXPECT_DOUBLE_EQ(bar->frame().size.width, 80);
    // The bar's frame already holds the target width 80, but halfway it is presented at 40 + (80 −
    // 40) × 0.5 = 60.
    EXPECT_DOUBLE_EQ(bar->presentedFrame(start + 100ms).size.width, 60);
    // Without an animation the change is shown at once.
    moved->set(false);
    // With no animation the presented values equal the targets at once: width 40 and the old x.
    runtime.runUntilIdle();
    EXPECT_DOUBLE_EQ(Inspector(h).find("bar")->presentedFrame(runtime.now()).size.width, 40);
    EXPECT_DOUBLE_EQ(Inspector(h).find("dot")->presentedFrame(runtime.now()).origin.x,
                     dot.origin.x);
}

}  // namespace
}  // namespace platform::ui
