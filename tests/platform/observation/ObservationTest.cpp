/*
 * Tests an observation mechanism in which getters report reads through
 * ObservationRegistrar::access and setters wrap their stores in withMutation.
 * withObservationTracking runs its first closure, records each property read there and returns the
 * closure's value. It then calls the second closure once, on the first later change to any
 * recorded property. track does the same but returns a handle that can be cancelled or set to fire
 * in the willSet phase. Further tests cover the animation a change was made in and the progress of
 * timing curves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/observation/Animation.h"
#include "platform/observation/Observation.h"

namespace platform::observation {
namespace {

// A model of two properties, as an observable class holds them.
class Model {
  public:
    enum : PropertyID { kName, kCount };
    std::string name() const {
        // Without this call an active tracking could not record the read, and setName would never
        // fire it.
        registrar_.access(kName);
        return name_;
    }
    int count() const {
        registrar_.access(kCount);
        return count_;
    }
    void setName(std::string v) {
        // Wrapping the store lets the registrar run willSet handlers before it and the other
        // handlers after it.
        registrar_.withMutation(kName, [&] { name_ = std::move(v); });
    }
    void setCount(int v) {
        registrar_.withMutation(kCount, [&] { count_ = v; });
    }

  private:
    ObservationRegistrar registrar_;
    std::string name_ = "a";
    int count_ = 0;
};

TEST(Observation, FiresOnceAfterTheFirstChangeOfAnythingRead) {
    Model model;
    int fired = 0;
    std::string seenName;
    const int count = withObservationTracking(
        [&] {
            (void)model.name();
            return model.count();
        },
        [&] {
            ++fired;
            // The tracking has already ended, so this read records nothing, and the later writes
            // do not fire again.
            seenName = model.name();  // after the change: the new value
        });
    EXPECT_EQ(count, 0);
    model.setName("b");
    model.setCount(3);
    model.setName("c");
    EXPECT_EQ(fired, 1);
    // The value is "b", not "c": the handler ran inside the first write, after its store.
    EXPECT_EQ(seenName, "b");
}

TEST(Observation, PropertiesNotReadDoNotFire) {
    Model model;
    int fired = 0;
    withObservationTracking([&] { (void)model.count(); }, [&] { ++fired; });
    model.setName("b");
    EXPECT_EQ(fired, 0);
    model.setCount(1);
    EXPECT_EQ(fired, 1);
}

TEST(Observation, WillSetPhaseFiresBeforeTheChange) {
    Model model;
    std::optional<std::string> seen;
    // In the willSet phase the handler runs before the store, so it still reads "a".
    auto t = ObservationTracking::track([&] { (void)model.name(); }, [&] { seen = model.name(); },
                                        ObservationPhase::willSet);
    model.setName("new");
    EXPECT_EQ(seen, "a");
}

TEST(Observation, CancelledTrackingNeverFiresAndNothingReadNeverObserves) {
    Model model;
    int fired = 0;
    auto t = ObservationTracking::track([&] { (void)model.count(); }, [&] { ++fired; });
    EXPECT_TRUE(t.isObservingAnything());
    t.cancel();
    model.setCount(2);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(t.hasEnded());
    // An apply closure that reads nothing registers no property, so nothing can ever fire this
    // tracking.
    auto empty = ObservationTracking::track([] {}, [&] { ++fired; });
    EXPECT_FALSE(empty.isObservingAnything());
}

TEST(Observation, NestedTrackingsSeeOnlyTheirOwnReadsAndObservableSetsOnlyWhenDifferent) {
    Model model;
    Observable<int> value(1);
    int outer = 0, inner = 0;
    withObservationTracking(
        [&] {
            (void)model.name();
            withObservationTracking([&] { (void)value.get(); }, [&] { ++inner; });
        },
        [&] { ++outer; });
    // set compares with the held value, so writing 1 again announces nothing.
    value.set(1);  // same value: no announcement
    EXPECT_EQ(inner, 0);
    value.set(2);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0) << "the inner read belongs to the inner tracking";
    model.setName("z");
    EXPECT_EQ(outer, 1);
}

TEST(Observation, AnObserverSeesTheAnimationTheChangeWasMadeIn) {
    Observable<bool> flag(false);
    std::vector<std::optional<Animation>> seen;
    // Each tracking fires once, so the flag is tracked anew before each of the three writes.
    auto track = [&] {
        withObservationTracking([&] { (void)flag.get(); },
                                [&] { seen.push_back(currentAnimation()); });
    };
    track();
    withAnimation(Animation::easeInOut(0.12), [&] { flag.set(true); });
    track();
    flag.set(false);
    track();
    withAnimation(Animation::spring(0.5, 1, 0), [&] {
        // The inner withAnimation(nullopt) overrides the outer spring for this write.
        withAnimation(std::nullopt, [&] { flag.set(true); });  // turned off inside
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], Animation::easeInOut(0.12));
    EXPECT_EQ(seen[1], std::nullopt);
    EXPECT_EQ(seen[2], std::nullopt);
    EXPECT_EQ(currentAnimation(), std::nullopt) << "the transaction ends with its body";
}

TEST(Animation, CurvesStartAtZeroEndAtOneAndEaseInOutIsHalfWayAtHalfTime) {
    struct Case {
        const char* name;
        Animation animation;
    };
    const Case cases[] = {
        {"linear", Animation::linear(0.2)},
        {"ease in", Animation::easeIn(0.2)},
        {"ease out", Animation::easeOut(0.2)},
        {"ease in-out", Animation::easeInOut(0.2)},
        {"critically damped spring", Animation::spring(0.2, 1.0, 0)},
        {"underdamped spring", Animation::spring(0.2, 0.7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // progress clamps: zero and negative times give 0, and the full duration gives exactly 1.
        EXPECT_EQ(c.animation.progress(0), 0);
        EXPECT_EQ(c.animation.progress(-1), 0);
        EXPECT_EQ(c.animation.progress(c.animation.duration), 1);
        EXPECT_GT(c.animation.progress(c.animation.duration / 2), 0);
    }
    // Ease in-out is halfway at half of its 0.12 duration, 0.06.
    EXPECT_DOUBLE_EQ(Animation::easeInOut(0.12).progress(0.06), 0.5);
    EXPECT_NEAR(Animation::spring(0.2, 1.0, 0).progress(0.2999), 1.0, 0.01);
}

}  // namespace
}  // namespace platform::observation
