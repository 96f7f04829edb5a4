// One window card in a window of its own: its refresh loop against the simulated machine in
// virtual time (Stage Manager on, Notes held in the strip so that its captures come back
// tile-sized), and its content, decorations, input and identity through the inspector.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/WindowThumbnailCard.h"
#include "platform/runtime/Executor.h"
#include "platform/ui/Inspector.h"
#include "tests/app/panel/PanelFixture.h"
#include "tests/support/WindowedView.h"

namespace {

namespace cg = platform::cg;
namespace ui = platform::ui;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using platform::observation::Animation;
using vistrel::WindowAction;
using vistrel::WindowControlButtonStyle;
using vistrel::WindowInfo;
using vistrel::WindowThumbnailCard;

// Stage Manager is on and Mail is frontmost, so Notes sits in the strip. Its captures come back
// tile-sized, which the card treats as too small.
class CardTest : public testsupport::PanelFixture {
  protected:
    CardTest() {
        setStageManager(true);
        world.activate(mail);  // Notes goes to the strip
    }

    // Every window is 1000 × 800. With that aspect ratio, a card 130 high is 163 wide (130 × 1.25
    // = 162.5).
    CGWindowID openNotesWindow(const std::string& title) {
        return world.openWindow(notes,
                                {.title = title, .frame = cg::CGRectMake(100, 100, 1000, 800)});
    }
    // Each callback appends one line to `said`, so tests can compare the exact order of
    // selections, actions and enter/leave events.
    ui::View cardView(const WindowInfo& window) {
        WindowThumbnailCard card(
            window, application(window.pid()),
            [this](const WindowInfo& w) { said.push_back("select " + std::to_string(w.id())); },
            [this](WindowAction a, const WindowInfo& w) {
                // Actions are recorded by their integer value. The button test expects close,
                // minimize and zoom as 0, 1 and 2, in the order they are clicked.
                said.push_back("action " + std::to_string(static_cast<int>(a)) + " " +
                               std::to_string(w.id()));
            },
            [this](bool inside, const WindowInfo& w) {
                said.push_back(std::string(inside ? "enter " : "leave ") + std::to_string(w.id()));
            },
            settings);
        // In a container, as the grid holds cards: identity by the window's id.
        return ui::group({ui::component(std::move(card)).id(window.id())});
    }
    void show(const WindowInfo& window) {
        // The old view is destroyed first, so a card that has left cannot add requests after the
        // new one appears. `start` is taken before the new view exists, so a request made on
        // showing reads as 0.
        shown.reset();
        start = runtime.now();
        // In a window of ours, which the pointer reaches through the machine.
        shown = std::make_unique<testsupport::WindowedView>(world, runtime, cardView(window),
                                                            cg::CGSize{300, 200});
    }
    // The loop's requests of the window: one capture each while captures answer at once.
    int requestsOf(CGWindowID id) const {
        int n = 0;
        for (const auto& e : world.journal())
            n += e.call == "CGSHWCaptureWindowList" && e.window == id;
        return n;
    }
    // Runs until the window's next request; answers its time in milliseconds since the card
    // was shown, -1 when none came within `limit`.
    long nextRequest(CGWindowID id, platform::runtime::Duration limit = 10s) {
        // Counting from the requests already seen means only a new request ends the wait. With a
        // limit of 0s, only a request at the current instant is found, as in the resize test's
        // second check at 300.
        const int seen = requestsOf(id);
        if (!runtime.runUntil([&] { return requestsOf(id) > seen; }, limit)) return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(runtime.now() - start).count();
    }
    // Lets the answers of this instant reach the card.
    void settle() {
        // The answers must first be delivered, and then the host rebuilt; without the rebuild the
        // inspector would still see the previous content.
        runtime.runUntilIdle();
        shown->host().rebuildIfNeeded();
    }
    std::optional<ui::InspectedView> find(const std::string& tag) {
        return ui::Inspector(shown->host()).find(tag);
    }
    cg::CGPoint centreOf(const std::string& tag) {
        const auto f = find(tag)->frame();
        return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    // Which of the five contents the card shows.
    std::string content() {
        // The first tag found wins, so an image takes precedence over any placeholder or the
        // spinner.
        for (const char* tag : {"card.image", "card.offStage", "card.minimized",
                                "card.anotherSpace", "card.spinner"}) {
            if (find(tag)) return tag;
        }
        return "nothing";
    }
    void hover() { shown->moveTo(centreOf("card.base")); }

    std::unique_ptr<testsupport::WindowedView> shown;
    platform::runtime::Instant start{};
    std::vector<std::string> said;
};

// Answers in the order the rows say, each step changing the machine before its request.
TEST_F(CardTest, TheLoopAsksAgainAfterAPauseThatFollowsItsTooSmallCount) {
    // `before` changes the machine ahead of its request, `at` is the expected request time, and
    // `showsAfter` is the content expected once that request's answer settles.
    struct Step {
        std::function<void(CGWindowID)> before;
        long at;
        std::optional<std::string> showsAfter{};
    };
    const auto nothing = [](CGWindowID) {};
    const auto fail = [this](CGWindowID id) { world.capture().fail(id); };
    const auto heal = [this](CGWindowID id) { world.capture().clearFailure(id); };
    const auto onStage = [this](CGWindowID) { world.activate(notes); };
    const auto offStageUncached = [this](CGWindowID id) {
        world.activate(mail);
        frameCache().evictWindow(id);
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // The pace, as these rows trace it: the first too-small answer brings a retry 300ms later. A
    // second too-small answer shows off stage and waits 2000ms (300 + 2000 = 2300). A failure
    // neither advances nor resets the count, so the third request still comes 300ms later, at 600.
    // An image resets the count and waits 2000ms. A failure first goes straight to the 2000ms
    // pace.
    const std::vector<Case> cases = {
        {"too small twice: off stage, then the slow pace",
         {{nothing, 0, "card.spinner"}, {nothing, 300, "card.offStage"}, {nothing, 2300}}},
        {"unavailable between two too-small answers keeps the quick retry",
         {{nothing, 0, "card.spinner"}, {fail, 300, "card.spinner"}, {heal, 600, "card.offStage"}}},
        {"an image between resets the count",
         {{nothing, 0, "card.spinner"},
          {onStage, 300, "card.image"},
          {offStageUncached, 2300, "card.image"},
          {nothing, 2600}}},
        {"unavailable first: the slow pace", {{fail, 0, "card.spinner"}, {nothing, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from Mail in front, because the image case brings Notes forward.
        world.activate(mail);
        const CGWindowID id = openNotesWindow(c.name);
        // The first step's change runs before the card is shown, since the first request is made
        // at once, at 0.
        c.steps.front().before(id);
        show(info(id));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("request " + std::to_string(i + 1));
            if (i > 0) c.steps[i].before(id);
            EXPECT_EQ(nextRequest(id), c.steps[i].at);
            settle();
            if (c.steps[i].showsAfter) {
                EXPECT_EQ(content(), *c.steps[i].showsAfter);
            }
        }
    }
}

// Trace: the record's 1000 × 800 gives a 163 × 130 box. At 0 the capture is too small and nothing
// is cached. At 300 the cached 800 × 800 frame answers, and its new size starts a loop that asks
// again in the same instant. That loop's next request comes 2000ms later, at 2300. No further
// request comes by 4200, so the earlier loop has stopped.
TEST_F(CardTest, ACachedFrameOfAnotherLogicalSizeRestartsTheLoopAtTheNewSizeAtOnce) {
    // The record still says 1000 x 800; the window is 800 x 800 now.
    const CGWindowID id = openNotesWindow("Resized");
    world.resizeWindow(id, {800, 800});
    show(info(id, {.frame = cg::CGRectMake(100, 100, 1000, 800)}));
    EXPECT_EQ(find("card.base")->frame().size, (cg::CGSize{163, 130}));
    EXPECT_EQ(nextRequest(id), 0);  // too small, nothing cached
    settle();
    storeFrame(notes, id, {800, 800});
    EXPECT_EQ(nextRequest(id), 300);  // the cached frame answers
    EXPECT_EQ(nextRequest(id, 0s), 300) << "the new size asks at once";
    settle();
    EXPECT_EQ(content(), "card.image");
    EXPECT_EQ(find("card.base")->frame().size, (cg::CGSize{130, 130}));
    EXPECT_EQ(nextRequest(id), 2300);
    EXPECT_EQ(nextRequest(id, 1900ms), -1) << "one loop runs";
}

// The box changes while the first capture still waits for a busy worker: the new loop asks at
// once and joins that capture; the old loop ends with that answer and asks nothing more.
TEST_F(CardTest, ABoxChangedDuringASlowCaptureAsksAtOnceAndSharesTheCapture) {
    world.activate(notes);  // on stage: fresh images
    const CGWindowID id = openNotesWindow("Slow");
    const auto measures = [this, id] {
        int n = 0;
        for (const auto& e : world.journal()) n += e.name == "AXSize" && e.window == id;
        return n;
    };
    const auto workers = platform::runtime::globalExecutor();
    runtime.hold(workers);
    show(info(id));
    runtime.advance(500ms);
    EXPECT_TRUE(vistrel::ThumbnailGenerator::shared()->hasInFlightCapture(id));
    settings.setThumbnailWidth(100);
    settle();
    // The workers are released at 1000ms, so the shared answer arrives then. The surviving loop's
    // next request is due 2000ms later, at 3000, and its measure lands within the following 500ms.
    runtime.advance(500ms);
    runtime.release(workers);
    settle();
    EXPECT_EQ(requestsOf(id), 1) << "one capture of the window";
    EXPECT_EQ(measures(), 2) << "both requests were answered by it";
    EXPECT_EQ(content(), "card.image");
    // The new width of 100 with the 1000 × 800 ratio gives a height of 80.
    EXPECT_EQ(find("card.base")->frame().size, (cg::CGSize{100, 80}));
    // Only the new loop goes on: one request 2 seconds after the answer.
    EXPECT_EQ(nextRequest(id), 3000);
    runtime.advance(500ms);
    EXPECT_EQ(measures(), 3);
}

// Every single-window capture errors in all four cases. Only the windows marked as failing also
// have their capture fail, which leaves them with no image after the first attempt.
TEST_F(CardTest, ContentShowsTheImageElseOffStageElseMinimisedElseAnotherSpaceElseTheSpinner) {
    struct Case {
        std::string name;
        bool minimized, anotherSpace, captureFails;
        std::string before, after;
    };
    const std::vector<Case> cases = {
        {"a minimised window's image, dimmed", true, false, false, "card.spinner", "card.image"},
        {"minimised, no image: its placeholder after the attempt", true, false, true,
         "card.spinner", "card.minimized"},
        {"another Space, no image: its placeholder after the attempt", false, true, true,
         "card.spinner", "card.anotherSpace"},
        {"on this Space, no image: the spinner stays", false, false, true, "card.spinner",
         "card.spinner"},
    };
    world.capture().setSingleWindowAnswer(sim::SingleWindowCaptureAnswer::error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = openNotesWindow(c.name);
        if (c.minimized) world.minimize(id);
        if (c.captureFails) world.capture().fail(id);
        show(info(id, {.isOnAnotherSpace = c.anotherSpace}));
        EXPECT_EQ(content(), c.before);
        runtime.advance(100ms);
        settle();
        EXPECT_EQ(content(), c.after);
    }
}

// The minimised image is drawn at 0.65 opacity. The badge's bottom-right corner sits 6 points
// inside the base's trailing and bottom edges.
TEST_F(CardTest, AMinimisedImageIsDimmedWithItsBadgeSixPointsInFromTheCorner) {
    const CGWindowID id = openNotesWindow("Minimised");
    world.minimize(id);
    show(info(id));
    runtime.advance(100ms);
    settle();
    const auto image = find("card.image");
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->opacity(), 0.65);
    const auto base = find("card.base")->frame();
    const auto badge = find("card.badge")->frame();
    EXPECT_DOUBLE_EQ(badge.origin.x + badge.size.width, base.origin.x + base.size.width - 6);
    EXPECT_DOUBLE_EQ(badge.origin.y + badge.size.height, base.origin.y + base.size.height - 6);

    // Once restored with Notes in front, the same window's image is at full opacity and has no
    // badge.
    world.activate(notes);
    world.restore(id);
    show(info(id));
    runtime.advance(100ms);
    settle();
    EXPECT_DOUBLE_EQ(find("card.image")->opacity(), 1.0);
    EXPECT_FALSE(find("card.badge"));
}

// `resolved` fixes the light scheme and standard blue, so accent shades compare as plain RGBA
// values.
TEST_F(CardTest, BorderGlowsAndScaleFollowHoverAndTheActiveWindow) {
    const auto resolved = [](ui::Paint p) {
        return p.resolve(ui::ColorScheme::light, ui::kStandardBlueLight);
    };
    const ui::RGBA accent = resolved(ui::Paint::accent());
    const auto at = [&](double opacity) { return resolved(ui::Paint::accent().opacity(opacity)); };
    const ui::RGBA clear = resolved(ui::Paint::clear());
    struct Case {
        std::string name;
        bool hovered, active;
        ui::RGBA border;
        double width;
        ui::RGBA inner, outer;
        double scale;
    };
    const std::vector<Case> cases = {
        {"neither", false, false, resolved(ui::Paint::primary().opacity(0.18)), 1, clear, clear,
         1.0},
        {"active: accent border and two glows", false, true, at(0.85), 1.5, at(0.35), at(0.18),
         1.0},
        {"hovered", true, false, accent, 2, clear, clear, 1.03},
        {"hovered and active: no glow", true, true, accent, 2, clear, clear, 1.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = openNotesWindow(c.name);
        show(info(id, {.isActive = c.active}));
        if (c.hovered) hover();
        const auto border = find("card.border")->stroke();
        ASSERT_TRUE(border);
        EXPECT_EQ(border->colour, c.border);
        EXPECT_EQ(border->width, c.width);
        auto shadows = find("card.stack")->shadows();
        ASSERT_EQ(shadows.size(), 2u);
        // The two shadows are sorted by radius because their order is not checked. The inner glow
        // has radius 4 and the outer 10, and the sum of their offsets must be zero.
        std::sort(shadows.begin(), shadows.end(),
                  [](const auto& a, const auto& b) { return a.radius < b.radius; });
        EXPECT_EQ(shadows[0].colour, c.inner);
        EXPECT_EQ(shadows[0].radius, 4);
        EXPECT_EQ(shadows[1].colour, c.outer);
        EXPECT_EQ(shadows[1].radius, 10);
        EXPECT_EQ(shadows[0].x + shadows[0].y + shadows[1].x + shadows[1].y, 0);
        EXPECT_DOUBLE_EQ(find("card.stack")->scale(), c.scale);
    }
}

// The hover animates the stack and controls with the spring, and the controls appear with an
// opacity transition. Making the card active animates the border with a 0.15 ease-in-out.
TEST_F(CardTest, HoverChangesAnimateWithTheSpringAndActiveChangesWithTheEaseInOut) {
    const CGWindowID id = openNotesWindow("Animated");
    show(info(id));
    settle();  // the first capture's answer rebuilds the card before the hover's change
    hover();
    EXPECT_EQ(find("card.stack")->animation(), Animation::spring(0.2, 0.7, 0));
    EXPECT_EQ(find("card.controls")->animation(), Animation::spring(0.2, 0.7, 0));
    EXPECT_EQ(find("card.controls")->transition(), ui::Transition::opacity());
    shown->moveAway();
    shown->host().setRoot(cardView(info(id, {.isActive = true})));
    EXPECT_EQ(find("card.border")->animation(), Animation::easeInOut(0.15));
    EXPECT_EQ(said, (std::vector<std::string>{"enter " + std::to_string(id),
                                              "leave " + std::to_string(id)}));
}

// With the classic style, controls exist only while hovered. The three buttons report actions 0, 1
// and 2, and a click on the title selects.
TEST_F(CardTest, ButtonsActAndAClickElsewhereSelectsAndTheHiddenStyleLeavesOnlySelection) {
    const CGWindowID id = openNotesWindow("Clicked");
    const std::string n = std::to_string(id);
    settings.setControlButtonStyle(WindowControlButtonStyle::classic);
    show(info(id));
    EXPECT_FALSE(find("card.controls")) << "only while the pointer is over the card";
    hover();
    for (const char* button :
         {"controlButton.close", "controlButton.minimize", "controlButton.zoom"})
        shown->click(centreOf(button));
    shown->click(centreOf("card.title"));
    const cg::CGPoint cornerButton = centreOf("controlButton.close");

    // The hidden style removes the controls while the card is still hovered, at scale 1.03. A
    // click where the close button was then selects instead of acting.
    settings.setControlButtonStyle(WindowControlButtonStyle::hidden);
    shown->host().rebuildIfNeeded();
    EXPECT_FALSE(find("card.controls"));
    EXPECT_DOUBLE_EQ(find("card.stack")->scale(), 1.03);
    shown->click(cornerButton);
    EXPECT_EQ(said, (std::vector<std::string>{"enter " + n, "action 0 " + n, "action 1 " + n,
                                              "action 2 " + n, "select " + n, "select " + n}));
}

// A settings write only marks the host for rebuild; `settle` applies it. A height of 65 with the
// 1000 × 800 ratio gives a width of 81 (81.25 rounded), and the title takes the same width.
TEST_F(CardTest, ASettingsWriteRebuildsTheCardAtItsNewSize) {
    const CGWindowID id = openNotesWindow("Box");
    show(info(id));
    settle();
    EXPECT_FALSE(shown->host().needsRebuild());
    settings.setThumbnailHeight(65);
    EXPECT_TRUE(shown->host().needsRebuild());
    settle();
    EXPECT_EQ(find("card.base")->frame().size, (cg::CGSize{81, 65}));
    EXPECT_EQ(find("card.title")->frame().size.width, 81);
}

// A new record with the same id keeps the cached image, the hover state and the running loop. The
// first request at 0 is followed by one at 2000, which is the image pace, not a restart.
TEST_F(CardTest, ANewRecordOfTheSameWindowKeepsImageHoverAndLoopAndACardThatLeftAsksNothing) {
    world.activate(notes);
    const CGWindowID id = openNotesWindow("Kept");
    show(info(id));
    EXPECT_EQ(nextRequest(id), 0);
    settle();
    hover();
    ASSERT_EQ(content(), "card.image");
    const sim::WindowState w = *world.window(id);
    shown->host().setRoot(cardView(WindowInfo({.id = id,
                                       .title = "Kept, retitled",
                                       .frame = w.frame,
                                       .pid = notes,
                                       .capturedWindow = recordOf(id)})));
    EXPECT_EQ(content(), "card.image");
    EXPECT_EQ(find("card.border")->stroke()->width, 2) << "still hovered";
    EXPECT_EQ(find("card.title")->text(), "Kept, retitled");
    EXPECT_EQ(nextRequest(id), 2000) << "the loop kept its pace";

    // Replacing the card with another window's card ends the first card's requests for good, even
    // across 10 seconds, while the new card's window is captured.
    const CGWindowID other = openNotesWindow("Other");
    shown->host().setRoot(cardView(info(other)));
    const int asked = requestsOf(id);
    runtime.advance(10s);
    EXPECT_EQ(requestsOf(id), asked);
    EXPECT_GT(requestsOf(other), 0);
}

}  // namespace
