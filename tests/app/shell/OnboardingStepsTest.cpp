// The onboarding window's views against the simulated machine's grants: what each step shows in
// each state, the Accessibility step's automatic advance, the Screen Recording step's request
// and its way back, and which grant each step follows. Grants reach the steps as they do in
// the application: through the permissions model's poll or its check at an activation.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/OnboardingSteps.h"
#include "app/shell/OnboardingView.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/ui/Element.h"
#include "platform/ui/Inspector.h"
#include "sim/windowserver/OwnWindows.h"
#include "tests/app/shell/ShellFixture.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;
namespace appkit = platform::appkit;
namespace ui = platform::ui;
using Step = OnboardingCoordinator::Step;

// Each test reopens the onboarding through `open`, which replaces the fixture's permissions model
// and coordinator. So grants set on the simulated machine before `open` are what the fresh model
// reads first.
class OnboardingStepsTest : public testsupport::ShellFixture {
  protected:
    // Screen Recording starts ungranted; the cases that need it set it themselves.
    OnboardingStepsTest() { world.permissions().setScreenCaptureGranted(false); }

    // Opens the onboarding as the application does: monitoring runs, the window floats in
    // front with the root view, and the coordinator holds the window. Then moves on to `step`.
    void open(Step step = Step::welcome) {
        // The fixture's model is stopped and replaced so each opening starts monitoring from the
        // grants as they are now, which matters when a table test reopens once per case.
        permissions->stopMonitoring();
        permissions = std::make_shared<PermissionsManager>();
        permissions->startMonitoring();
        // Reset for each opening, since the table tests open several times in one test.
        completions = 0;
        coordinator =
            std::make_shared<OnboardingCoordinator>(permissions, [this] { ++completions; });
        window = std::make_shared<appkit::NSWindow>(
            platform::cg::CGRectMake(100, 100, OnboardingView::kWidth, OnboardingView::kHeight),
            appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable);
        // The view and the coordinator share this permissions model, so the grants the view shows
        // are the ones the coordinator holds.
        window->setContentView(std::make_shared<appkit::NSHostingView>(
            ui::component(OnboardingView{coordinator}).environmentObject(permissions)));
        // Floating is the starting level; the Request Access tests check that a press lowers it to
        // normal and that coming forward restores it.
        window->setLevel(appkit::NSFloatingWindowLevel);
        coordinator->setWindow(window);
        // The loop below calls advance directly, so reaching a later step presses no buttons and
        // animates nothing the tests read.
        window->makeKeyAndOrderFront();
        while (coordinator->step() != step) coordinator->advance();
        // Clearing events here keeps the activations caused by opening out of bringForwards.
        settle();
    }
    ui::ViewHost& host() { return window->contentView()->host(); }
    void settle() {
        runtime.runUntilIdle();
        host().rebuildIfNeeded();
        events.clear();
    }
    // Presses the button labelled `label` with the simulated pointer.
    void press(const std::string& label) {
        // The label's frame is in content coordinates, so it still has to be placed on the screen
        // below.
        auto text = ui::Inspector(host()).findText(label);
        ASSERT_TRUE(text) << label;
        const auto local = text->frame();
        // The window server's own record gives the global frame, which includes the title bar.
        const auto own = world.windowServer().ownWindows()->window(window->windowNumber());
        ASSERT_TRUE(own);
        const auto frame = world.windowServer().ownWindows()->globalFrame(own->state);
        // The content lies under the title bar.
        const double top = frame.size.height - window->contentView()->frame().size.height;
        // Aims at the label's centre. If the frame were 588 tall over 560 of content, top is 28,
        // and a label at (300, 500) sized 100 × 20 gets the pointer at the frame's origin plus
        // (350, 538).
        world.input().movePointer({frame.origin.x + local.origin.x + local.size.width / 2,
                                   frame.origin.y + top + local.origin.y + local.size.height / 2});
        // A down followed by an up is one click; running until idle then lets the button's action
        // and anything it queues without delay take effect.
        world.input().mouseDown();
        world.input().mouseUp();
        runtime.runUntilIdle();
    }
    // A grant changed and the application became active, which checks the grants at once.
    void grantAccessibility(bool granted) {
        world.permissions().setAccessibilityEnabled(granted);
        postActivation();
    }
    void grantScreenRecording(bool granted) {
        world.permissions().setScreenCaptureGranted(granted);
        postActivation();
    }
    // Counts the "activate" entries in `events`, the application activations since the last clear;
    // the tests read it as how often the window was brought forward.
    long bringForwards() const { return std::count(events.begin(), events.end(), "activate"); }

    // Empty when no view carries the tag or the view has no text.
    std::optional<std::string> textOf(const std::string& tag) {
        auto view = ui::Inspector(host()).find(tag);
        return view ? view->text() : std::nullopt;
    }
    // Each button: its label, tint and whether it is disabled ("Request Access, accent").
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        // One line per button in the order the inspector returns them.
        for (const auto& b : ui::Inspector(host()).findKind("button")) {
            const auto& env = b.element()->env;
            const auto label = b.findKind("text");
            // "?" stands for a button with no text child, or one whose text has no value.
            std::string line = label.empty() ? "?" : label.front().text().value_or("?");
            if (env.tint) line += ", " + env.tint->description();
            if (!b.isEnabled()) line += ", disabled";
            // Bordered and large are the expected style, so only a deviation shows in the line; no
            // case expects one.
            if (env.buttonStyle != ui::ButtonStyle::bordered) line += ", not bordered";
            if (env.controlSize != ui::ControlSize::large) line += ", not large";
            out.push_back(line);
        }
        return out;
    }
    // Paints are compared as resolved colours: the light scheme, with the standard light blue as
    // the accent.
    static ui::RGBA resolved(ui::Paint paint) {
        return paint.resolve(ui::ColorScheme::light, ui::kStandardBlueLight);
    }

    int completions = 0;
    std::shared_ptr<OnboardingCoordinator> coordinator;
    std::shared_ptr<appkit::NSWindow> window;
};

// The tail shared by both Request Access bodies, shown without the bold markers that the body's
// key keeps.
constexpr const char* kRequestTail =
    "\n\nClick Request Access and enable Vistrel 2 in the system dialog.";

TEST_F(OnboardingStepsTest, EachStepShowsItsSymbolTitleTextAndButtonsByItsGrant) {
    // Grants and an optional Request Access press set the state; the rest is what must show. An
    // empty body skips the text check but still checks its font and colour.
    struct Case {
        const char* name;
        Step step;
        bool accessibility, screenRecording, pressRequest;
        const char* symbol;
        ui::Paint colour;
        const char* title;
        std::string body;
        bool centred;
        std::vector<std::string> buttons;
    };
    // In two cases only the other grant is on, "accessibility missing" and "screen recording
    // granted", so each state follows its own step's grant alone.
    const Case cases[] = {
        {"welcome",
         Step::welcome,
         false,
         false,
         false,
         "square.stack.3d.up",
         ui::Paint::accent(),
         "Welcome to Vistrel 2",
         "Hover over a group in the Stage Manager strip to see live previews of its windows.\nTo "
         "get started, we need to set up a couple of system permissions.",
         true,
         {"Get Started, accent"}},
        {"accessibility missing",
         Step::accessibility,
         false,
         true,
         false,
         "accessibility",
         ui::Paint::accent(),
         "Accessibility Access",
         std::string("Vistrel 2 needs Accessibility permission to detect the Stage Manager group "
                     "under the cursor, enumerate the windows inside it, and bring the one you "
                     "click to the front.") +
             kRequestTail,
         true,
         {"Quit", "Request Access, accent"}},
        {"accessibility granted",
         Step::accessibility,
         true,
         false,
         false,
         "checkmark.circle.fill",
         ui::Paint::green(),
         "Accessibility Granted",
         "Vistrel 2 can now read the Stage Manager strip and your window list.",
         false,
         {"Next, green"}},
        {"screen recording missing",
         Step::screenRecording,
         true,
         false,
         false,
         "record.circle.fill",
         ui::Paint::red(),
         "Screen Recording Access",
         std::string("Vistrel 2 uses Screen Recording to draw thumbnail previews of the windows "
                     "in a Stage Manager group. Without it the panel has nothing to show.") +
             kRequestTail,
         true,
         {"Quit", "Request Access, accent"}},
        {"screen recording requested",
         Step::screenRecording,
         true,
         false,
         true,
         "record.circle.fill",
         ui::Paint::red(),
         "Screen Recording Access",
         "",
         true,
         {"Quit", "Checking\u2026, accent, disabled"}},
        {"screen recording granted",
         Step::screenRecording,
         false,
         true,
         false,
         "checkmark.circle.fill",
         ui::Paint::green(),
         "Screen Recording Granted",
         "Vistrel 2 can now show live window previews.",
         false,
         {"Finish, green"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.permissions().setAccessibilityEnabled(c.accessibility);
        world.permissions().setScreenCaptureGranted(c.screenRecording);
        // Opening anew for each case makes the fresh model read the grants just set.
        open(c.step);
        // The press puts the step into its checking state, whose body the table leaves unchecked.
        if (c.pressRequest) press("Request Access");
        ui::Inspector inspector(host());
        auto symbol = inspector.find("onboarding.symbol");
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->symbol(), c.symbol);
        EXPECT_EQ(symbol->foreground(), resolved(c.colour));
        EXPECT_EQ(symbol->font(), ui::Font::system(96));
        auto title = inspector.find("onboarding.title");
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(title->font(), ui::Font::textStyle(ui::TextStyle::largeTitle).bold());
        auto body = inspector.find("onboarding.body");
        // An empty expected body means the text is not compared.
        if (!c.body.empty()) {
            EXPECT_EQ(body->text(), c.body);
        }
        EXPECT_EQ(body->font(), ui::Font::textStyle(ui::TextStyle::title3));
        EXPECT_EQ(body->foreground(), resolved(ui::Paint::secondary()));
        // Centred line by line inside 40-point insets, or neither.
        const auto text = body->findKind("text").front();
        EXPECT_EQ(text.element()->env.textAlignment == ui::TextAlignment::center, c.centred);
        EXPECT_EQ(body->parent()->kind() == "padding", c.centred);
        if (c.centred) {
            // Centred bodies sit inside 40-point insets on each side, so the padding is 80 points
            // wider than the body.
            EXPECT_DOUBLE_EQ(body->parent()->frame().size.width - body->frame().size.width, 80);
        }
        EXPECT_EQ(buttons(), c.buttons);
        // Whatever the step, the root is 700 × 560 and the step slides.
        EXPECT_EQ(inspector.find("onboarding")->frame().size, (platform::cg::CGSize{700, 560}));
        EXPECT_EQ(inspector.find("onboarding.step")->transition(), ui::Transition::slide());
    }
}

TEST_F(OnboardingStepsTest, TheBoldRunsOfABodyKeepTheirMarkersInItsKeyOnly) {
    world.permissions().setAccessibilityEnabled(false);
    open(Step::accessibility);
    auto body = ui::Inspector(host()).find("onboarding.body");
    // The key keeps the ** markers around the words to be bold.
    EXPECT_EQ(body->textKey(),
              "Vistrel 2 needs Accessibility permission to detect the Stage Manager group under "
              "the cursor, enumerate the windows inside it, and bring the one you click to the "
              "front.\n\nClick **Request Access** and enable Vistrel 2 in the system dialog.");
    // Shown without the markers, the words between them bold.
    const std::string shown = body->text().value_or("");
    EXPECT_EQ(shown.find("**"), std::string::npos);
    const auto runs = body->boldRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The run's offsets index the shown text, whose markers are already gone.
    EXPECT_EQ(shown.substr(runs[0].begin, runs[0].end - runs[0].begin), "Request Access");
    // Here "a **b** c **d**" becomes "a b c d", with half-open runs [2, 3) for b and [6, 7) for d;
    // the key stays as written.
    const ui::View made = textWithBoldRuns("a **b** c **d**");
    const auto& facts = std::get<ui::TextNode>(made.node()->payload);
    EXPECT_EQ(facts.text, "a b c d");
    EXPECT_EQ(facts.boldRuns, (std::vector<ui::TextRange>{{2, 3}, {6, 7}}));
    EXPECT_EQ(facts.key, "a **b** c **d**");
}

TEST_F(OnboardingStepsTest, AStepChangeIsAnimatedWithTheSpringAndComesWithFreshState) {
    world.permissions().setAccessibilityEnabled(false);
    open(Step::welcome);
    grantAccessibility(true);  // on the welcome step: nothing happens
    // A second later there has been no bring-forward and the step is still welcome, so the grant
    // counts only on the Accessibility step.
    runtime.advance(1s);
    EXPECT_EQ(bringForwards(), 0);
    EXPECT_EQ(coordinator->step(), Step::welcome);
    press("Get Started");
    host().rebuildIfNeeded();
    ui::Inspector inspector(host());
    EXPECT_EQ(coordinator->step(), Step::accessibility);
    // The grant was already there on arrival, so the step opens in its granted state.
    EXPECT_EQ(inspector.find("onboarding.title")->text(), "Accessibility Granted");
    EXPECT_EQ(inspector.find("onboarding.step")->animation(), ui::Animation::spring(0.5, 1.0, 0));
    // Present on arrival: the step stays until "Next".
    runtime.advance(2s);
    EXPECT_EQ(coordinator->step(), Step::accessibility);
    // Arriving with the grant brings the window forward no more than the grant did on the welcome
    // step.
    EXPECT_EQ(bringForwards(), 0);
    press("Next");
    EXPECT_EQ(coordinator->step(), Step::screenRecording);
}

TEST_F(OnboardingStepsTest, TheAccessibilityStepMovesOnOnce600msAfterTheGrantArrivesOnIt) {
    struct Case {
        const char* name;
        bool presentOnArrival;
        // Grant changes, each followed by this much time; the advance is due 600 ms after the
        // first change to granted.
        std::vector<std::pair<bool, platform::runtime::Duration>> changes;
        long bringForwards;
    };
    // The expected counts match the number of grant changes in each case: 1, 0, 3 and 2.
    const Case cases[] = {
        {"a grant on the step", false, {{true, 0ms}}, 1},
        {"present on arrival", true, {}, 0},
        {"granted, revoked and granted within 600 ms",
         false,
         {{true, 200ms}, {false, 200ms}, {true, 0ms}},
         3},
        {"present, revoked, then granted", true, {{false, 2s}, {true, 0ms}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.permissions().setAccessibilityEnabled(c.presentOnArrival);
        open(Step::accessibility);
        // The time of the first change to granted, from which the 600 ms run.
        std::optional<platform::runtime::Instant> firstGrant;
        for (const auto& [granted, wait] : c.changes) {
            grantAccessibility(granted);
            if (granted && !firstGrant) firstGrant = runtime.now();
            runtime.advance(wait);
        }
        EXPECT_EQ(bringForwards(), c.bringForwards);
        // Without a change to granted, the step must not move on by itself, even 2 s later.
        if (!firstGrant) {
            runtime.advance(2s);
            EXPECT_EQ(coordinator->step(), Step::accessibility) << "no advance of its own";
            continue;
        }
        // Due 600 ms after the first grant, not after the last: in the third case the last grant
        // comes at 400 ms, so timing from it would give 1000 ms.
        runtime.advanceTo(*firstGrant + 599ms);
        EXPECT_EQ(coordinator->step(), Step::accessibility);
        runtime.advance(1ms);
        EXPECT_EQ(coordinator->step(), Step::screenRecording);
        // A second advance from the last step would call the completion, so zero completions means
        // it moved on only once.
        runtime.advance(2s);
        EXPECT_EQ(completions, 0) << "one advance only";
    }
}

TEST_F(OnboardingStepsTest, NextPressedBeforeTheAutomaticAdvanceLeavesScreenRecordingOnShow) {
    world.permissions().setAccessibilityEnabled(false);
    open(Step::accessibility);
    // The grant starts the 600 ms timer; Next is then pressed at 100 ms, before it is due.
    grantAccessibility(true);
    runtime.advance(100ms);
    host().rebuildIfNeeded();
    press("Next");
    EXPECT_EQ(coordinator->step(), Step::screenRecording);
    // Once the timer is due it must not advance again, since an advance from Screen Recording
    // completes the onboarding.
    runtime.advance(2s);
    EXPECT_EQ(coordinator->step(), Step::screenRecording);
    EXPECT_EQ(completions, 0) << "the Screen Recording step was not skipped";
}

TEST_F(OnboardingStepsTest, RequestingAccessibilityLowersTheWindowAndPromptsEachTime) {
    world.permissions().setAccessibilityEnabled(false);
    open(Step::accessibility);
    // The journal is cleared so that only this test's prompts are counted.
    world.clearJournal();
    press("Request Access");
    // A press lowers the floating window to the normal level.
    EXPECT_EQ(window->level(), appkit::NSNormalWindowLevel);
    press("Request Access");
    // Each press prompts again: two presses, two prompts.
    EXPECT_EQ(journalCount("ax AXIsProcessTrusted prompt"), 2);
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Quit", "Request Access, accent"}));
    EXPECT_EQ(bringForwards(), 0);
    press("Quit");
    // Quit only terminates; it adds no activation.
    EXPECT_EQ(events, (std::vector<std::string>{"terminate"}));
}

TEST_F(OnboardingStepsTest, ScreenRecordingWaitsForTheProbeAndNeedsFinishOnceGranted) {
    // Each probe of shareable content takes 300 ms to answer.
    world.capture().setShareableContentLatency(300ms);
    open(Step::screenRecording);
    world.clearJournal();
    press("Request Access");
    EXPECT_EQ(window->level(), appkit::NSNormalWindowLevel);
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Quit", "Checking\u2026, accent, disabled"}));
    // One probe per press; until it answers, the request button reads "Checking…" and is disabled.
    EXPECT_EQ(probes(), 1);

    // The user comes back without granting: the request can be made again.
    runtime.advance(300ms);
    // The probe has answered without a grant; the activation check restores the request button.
    postActivation();
    host().rebuildIfNeeded();
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Quit", "Request Access, accent"}));
    EXPECT_EQ(bringForwards(), 0);

    // A later poll finds the grant: the window comes forward, and "Finish" completes.
    world.permissions().setScreenCaptureGranted(true);
    // 1300 ms is long enough for the model's poll to find the grant without any activation.
    runtime.advance(1300ms);
    host().rebuildIfNeeded();
    EXPECT_EQ(textOf("onboarding.title"), "Screen Recording Granted");
    EXPECT_EQ(bringForwards(), 1);
    // Coming forward puts the window back at the floating level that the request lowered.
    EXPECT_EQ(window->level(), appkit::NSFloatingWindowLevel);
    // The Screen Recording step has no automatic advance, so nothing completes before Finish.
    EXPECT_EQ(completions, 0);
    press("Finish");
    EXPECT_EQ(completions, 1);
}

TEST_F(OnboardingStepsTest, EachGrantStepIgnoresTheOtherGrant) {
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {
        {"accessibility step, screen recording granted", Step::accessibility},
        {"screen recording step, accessibility revoked", Step::screenRecording},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Accessibility is granted for the Screen Recording case so that revoking it is a real
        // change.
        world.permissions().setAccessibilityEnabled(c.step == Step::screenRecording);
        world.permissions().setScreenCaptureGranted(false);
        open(c.step);
        // The title is captured before the other grant changes and must read the same afterwards.
        const auto title = textOf("onboarding.title");
        if (c.step == Step::accessibility) {
            grantScreenRecording(true);
        } else {
            grantAccessibility(false);
        }
        runtime.advance(2s);
        host().rebuildIfNeeded();
        // No bring-forward, no step change and no new title: the other grant went unnoticed.
        EXPECT_EQ(bringForwards(), 0);
        EXPECT_EQ(coordinator->step(), c.step);
        EXPECT_EQ(textOf("onboarding.title"), title);
    }
}

}  // namespace
}  // namespace vistrel
