// The onboarding's coordinator: the way through its steps to the completion, what observers of
// the step and the window hear, and bringing the window forward.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/OnboardingCoordinator.h"
#include "tests/app/shell/ShellFixture.h"

namespace vistrel {
namespace {

namespace appkit = platform::appkit;
namespace observation = platform::observation;
using Step = OnboardingCoordinator::Step;

class OnboardingCoordinatorTest : public testsupport::ShellFixture {
  protected:
    std::shared_ptr<appkit::NSWindow> makeWindow() {
        return std::make_shared<appkit::NSWindow>(
            platform::cg::CGRectMake(0, 0, 700, 560),
            appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable);
    }
    // Tracks `read` for good, recording each change and the animation it was made in.
    void watch(std::function<void()> read) {
        (void)observation::ObservationTracking::track(read, [this, read] {
            changes.push_back(observation::currentAnimation());
            watch(read);
        });
    }

    int completions = 0;
    std::shared_ptr<OnboardingCoordinator> coordinator =
        std::make_shared<OnboardingCoordinator>(permissions, [this] { ++completions; });
    std::vector<std::optional<observation::Animation>> changes;
};

TEST_F(OnboardingCoordinatorTest, AdvancesThroughTheStepsThenCompletesOnEveryFurtherCall) {
    // The reader touches only step(), so only step changes are recorded; window changes would go
    // unseen here.
    watch([this] { (void)coordinator->step(); });
    EXPECT_EQ(coordinator->step(), Step::welcome);
    coordinator->advance();
    EXPECT_EQ(coordinator->step(), Step::accessibility);
    coordinator->advance();
    EXPECT_EQ(coordinator->step(), Step::screenRecording);
    EXPECT_EQ(completions, 0);
    // Both advances so far must arrive inside this same spring, so `changes` holds exactly two
    // equal entries.
    const auto spring = observation::Animation::spring(0.5, 1.0, 0);
    EXPECT_EQ(changes, (std::vector<std::optional<observation::Animation>>{spring, spring}));

    // From the last step an advance calls the completion callback and leaves the step where it is;
    // each further call runs the callback again, giving 1 and then 2.
    coordinator->advance();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(coordinator->step(), Step::screenRecording);
    coordinator->advance();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(changes.size(), 2u) << "a completion changes no step";
}

TEST_F(OnboardingCoordinatorTest, StoringTheSameWindowAgainNotifiesNobody) {
    // The reader touches only window(), so each recorded entry is a change of the stored window.
    watch([this] { (void)coordinator->window(); });
    auto window = makeWindow();
    coordinator->setWindow(window);
    // The same pointer a second time records nothing, so the count stays at 1.
    coordinator->setWindow(window);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(coordinator->window(), window);
    coordinator->setWindow(nullptr);
    // Clearing is a change (count 2); clearing again when already empty is not.
    coordinator->setWindow(nullptr);
    EXPECT_EQ(changes.size(), 2u);
    // Held weakly: a window that has gone reads as none.
    coordinator->setWindow(window);
    // This drops the only strong reference, so the coordinator's weak hold expires and it reports
    // no window.
    window.reset();
    EXPECT_EQ(coordinator->window(), nullptr);
}

// A window that tells its level at the moment it is made key.
class KeyLevelWindow : public appkit::NSWindow {
  public:
    // Keeps a reference to the fixture's `events`, which must outlive the window.
    explicit KeyLevelWindow(std::vector<std::string>& events)
        : appkit::NSWindow(platform::cg::CGRectMake(0, 0, 700, 560),
                           appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable),
          events_(events) {}
    // Asked when the window is about to become key, so it logs the level at that moment; the
    // answer itself is left to the base class.
    bool canBecomeKeyWindow() const override {
        events_.push_back("key at level " + std::to_string(level()));
        return appkit::NSWindow::canBecomeKeyWindow();
    }

  private:
    // A reference, so entries pushed during bringToFront show up in the test's vector.
    std::vector<std::string>& events_;
};

TEST_F(OnboardingCoordinatorTest, BringingToFrontRaisesAndOrdersTheWindowBeforeActivating) {
    // Entries from the key check and from the activation hook below land in the same vector, so
    // their order can be compared.
    std::shared_ptr<appkit::NSWindow> window = std::make_shared<KeyLevelWindow>(events);
    coordinator->setWindow(window);
    // The window starts at the normal level, so the expected level 3 in both entries shows that
    // bringToFront changed it.
    window->setLevel(appkit::NSNormalWindowLevel);
    // What the window looked like when the application was activated.
    installApplicationCalls({[&] {
        events.push_back("activate with level " + std::to_string(window->level()) +
                         (window->isKeyWindow() ? ", key" : "") +
                         (window->isVisible() ? ", visible" : ""));
    }});
    coordinator->bringToFront();
    // The key entry comes first and the activation sees the raised level, key and visible, so
    // raising and ordering front happen before the application is activated.
    EXPECT_EQ(events, (std::vector<std::string>{"key at level 3",
                                                "activate with level 3, key, visible"}));

    // Without a window only the application is activated.
    events.clear();
    // With the test's only reference gone, the coordinator's weak pointer reads as empty.
    window.reset();
    // The hook is replaced so that the activation leaves a bare entry that cannot read a window.
    installApplicationCalls({[&] { events.push_back("activate"); }});
    coordinator->bringToFront();
    EXPECT_EQ(events, (std::vector<std::string>{"activate"}));
}

TEST_F(OnboardingCoordinatorTest, StepsHaveTheRawValuesZeroToTwo) {
    // allSteps lists the steps in this order; the loop below shows their raw values are their
    // positions, 0 to 2.
    EXPECT_EQ(OnboardingCoordinator::allSteps,
              (std::array<Step, 3>{Step::welcome, Step::accessibility, Step::screenRecording}));
    for (Step step : OnboardingCoordinator::allSteps) {
        EXPECT_EQ(OnboardingCoordinator::stepFromRawValue(static_cast<int>(step)), step);
    }
    // Values just outside that range on either side map to no step.
    EXPECT_EQ(OnboardingCoordinator::stepFromRawValue(3), std::nullopt);
    EXPECT_EQ(OnboardingCoordinator::stepFromRawValue(-1), std::nullopt);
}

}  // namespace
}  // namespace vistrel
