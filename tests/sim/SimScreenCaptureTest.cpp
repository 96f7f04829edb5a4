/*
 * Tests the simulated shareable-content request and its screenshot path. `request` asks for
 * content asynchronously, and its callback stores the content or the error in `answer`; tests read
 * it only after advancing or draining the runtime. The fixture opens a visible and a minimized
 * window for one launched application. Cases cover latency, content fixed at request time,
 * on-screen filtering with scripted windows listed last, reuse of one content object until
 * something it is built from changes, and refusals by failure or missing permission. The last test
 * matches captures at a quarter of a window's size, pixel by pixel, against a reference drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/cg/CGBitmapContext.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/sck/SCScreenshotManager.h"
#include "platform/sck/SCShareableContent.h"
#include "sim/WindowDrawing.h"
#include "sim/capture/ScreenCaptureBackend.h"
#include "sim/windowserver/WindowServerBackend.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace cg = platform::cg;
namespace sck = platform::sck;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;

class SimScreenCaptureTest : public testsupport::DesktopFixture {
  protected:
    // One callback's result: content and no error on success, or null content with an error when
    // refused.
    struct Answer {
        sck::SCShareableContentRef content;
        std::optional<sck::SCStreamError> error;
    };

    // Makes the request; the answer lands in `answer` once it comes.
    void request(bool onScreenOnly) {
        // Cleared first so a test can tell that no answer has arrived yet. The callback runs later
        // on the runtime, or at once when no backend is installed.
        answer.reset();
        sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
            true, onScreenOnly,
            [this](sck::SCShareableContentRef content, std::optional<sck::SCStreamError> error) {
                answer = Answer{std::move(content), error};
            });
    }

    std::vector<CGWindowID> listedIDs() const {
        std::vector<CGWindowID> ids;
        // Requires `answer` to hold content; ids come in the content's own order.
        for (const auto& w : answer->content->windows()) ids.push_back(w.windowID());
        return ids;
    }

    std::optional<Answer> answer;
    // Members initialise in declaration order, so the application exists before its windows open.
    // `inbox` is on screen with a server title that differs from its title; `archive` starts
    // minimized.
    pid_t mail = world.launchApp({.name = "Mail"});
    CGWindowID inbox = world.openWindow(
        mail,
        {.title = "Inbox", .frame = cg::CGRectMake(10, 20, 800, 600), .serverTitle = "Inbox (3)"});
    CGWindowID archive = world.openWindow(mail, {.title = "Archive", .minimized = true});
};

TEST_F(SimScreenCaptureTest, ContentListsTheWindowsAsTheyWereWhenAsked) {
    world.capture().setShareableContentLatency(3s);
    // A scripted window with id 77 and no owning application, added directly to the shareable
    // list.
    world.capture().addRawShareableWindow(sck::SCWindow({.windowID = 77}));
    request(true);
    world.closeWindow(inbox);  // after the request: the content already holds it

    // The answer lands exactly at the latency: 1ns short of 3s there is none, and the final 1ns
    // delivers it.
    runtime.advance(3s - 1ns);
    EXPECT_FALSE(answer);
    runtime.advance(1ns);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->content);
    EXPECT_FALSE(answer->error);
    EXPECT_EQ(listedIDs(), (std::vector<CGWindowID>{inbox, 77}));  // on screen only, raw last
    const sck::SCWindow& w = answer->content->windows()[0];
    EXPECT_EQ(w.frame(), cg::CGRectMake(10, 20, 800, 600));
    EXPECT_EQ(w.title(), "Inbox (3)");  // the window server's title
    EXPECT_EQ(w.windowLayer(), 0);
    EXPECT_TRUE(w.isOnScreen());
    ASSERT_TRUE(w.owningApplication());
    EXPECT_EQ(w.owningApplication()->processID(), mail);
    EXPECT_EQ(w.owningApplication()->applicationName(), "Mail");
    // The scripted window carries no owning application.
    EXPECT_FALSE(answer->content->windows()[1].owningApplication());

    world.capture().setShareableContentLatency(0s);
    // Even with latency 0 the answer comes through the runtime, so it must be drained. By now
    // inbox is closed, and archive, which is off screen, is listed because onScreenOnly is false.
    request(false);
    runtime.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(listedIDs(), (std::vector<CGWindowID>{archive, 77}));
    EXPECT_FALSE(answer->content->windows()[0].isOnScreen());
    // Every request is counted, so both requests of this test are counted here.
    EXPECT_EQ(world.capture().shareableContentRequests(), 2);
}

// Content asked again is the last content while nothing it is made from changed, and follows
// every change of the stack, its windows, our own windows and the scripted windows.
TEST_F(SimScreenCaptureTest, ContentAskedAgainFollowsEveryChange) {
    // A non-activating panel of this process; it shows in the content only while it is ordered
    // front.
    auto panel = std::make_shared<platform::appkit::NSPanel>(
        cg::CGRectMake(100, 100, 80, 50), platform::appkit::NSWindowStyleMaskNonactivatingPanel);
    constexpr CGWindowID ours = 0;  // our panel, which has its number once it first shows
    // Each ask drains the runtime, so the answer has arrived by the time the lambda returns.
    auto ask = [this](bool onScreenOnly) {
        request(onScreenOnly);
        runtime.runUntilIdle();
        return answer->content;
    };
    auto titleOf = [this](CGWindowID id) -> std::optional<std::string> {
        for (const auto& w : answer->content->windows()) {
            if (w.windowID() == id) return w.title();
        }
        // A window missing from the content reads as this text, so a missed lookup fails the title
        // comparison instead of matching an empty optional.
        return "not listed";
    };
    const sck::SCShareableContentRef first = ask(false);
    EXPECT_EQ(ask(false), first);  // nothing changed: the same content
    EXPECT_NE(ask(true), first);   // another question
    struct Case {
        const char* name;
        std::function<void()> change;
        bool onScreenOnly;
        std::vector<CGWindowID> listed;
    } cases[] = {
        {"raised", [&] { world.raise(inbox); }, false, {inbox, archive}},
        {"restored", [&] { world.restore(archive); }, true, {inbox, archive}},
        {"our panel shown", [&] { panel->orderFront(); }, true, {ours, inbox, archive}},
        {"our panel moved", [&] { panel->setFrame(cg::CGRectMake(120, 100, 80, 50)); }, true,
         {ours, inbox, archive}},
        {"our panel ordered out", [&] { panel->orderOut(); }, true, {inbox, archive}},
        {"a scripted window", [&] { world.capture().addRawShareableWindow(
                                        sck::SCWindow({.windowID = 77})); },
         true, {inbox, archive, 77}},
        {"hidden", [&] { world.hide(mail); }, true, {77}},
    };
    // Each case runs on the state the earlier ones left: archive is restored before the panel
    // shows, and hiding Mail at the end leaves only the scripted window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked just before the change, with the same onScreenOnly as after it, so the inequality
        // measures this change alone.
        const sck::SCShareableContentRef before = ask(c.onScreenOnly);
        c.change();
        EXPECT_NE(ask(c.onScreenOnly), before);
        std::vector<CGWindowID> expected = c.listed;
        // The panel has no number until it first shows, so the placeholder 0 in the expected list
        // is swapped for its number here.
        std::ranges::replace(expected, ours, static_cast<CGWindowID>(panel->windowNumber()));
        EXPECT_EQ(listedIDs(), expected);
    }
    // Unhidden again so that inbox is listed and its new server title can be read.
    world.unhide(mail);
    world.windowServer().setServerTitle(inbox, "Inbox (4)");
    ask(false);
    EXPECT_EQ(titleOf(inbox), "Inbox (4)");
}

TEST_F(SimScreenCaptureTest, RefusedRequestsAnswerAnError) {
    struct Case {
        const char* name;
        // A plain function pointer is enough here, since neither lambda captures.
        void (*set)(sim::World&);
        sck::SCStreamErrorCode code;
    } cases[] = {
        {"a failure set on the machine",
         [](sim::World& w) { w.capture().failShareableContent(sck::SCStreamErrorFailedToStart); },
         sck::SCStreamErrorFailedToStart},
        {"no Screen Recording grant",
         [](sim::World& w) { w.permissions().setScreenCaptureGranted(false); },
         sck::SCStreamErrorUserDeclined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(world);
        request(true);
        runtime.runUntilIdle();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->content, nullptr);
        EXPECT_EQ(answer->error, sck::SCStreamError{c.code});
        // The refusal is also recorded as the last journal entry, under area "sck" and with the
        // same code.
        const auto journal = world.journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back().area, "sck");
        EXPECT_EQ(journal.back().result, c.code);
        // Both switches are reset after each case, so the next case meets only its own refusal.
        world.capture().clearShareableContentFailure();
        world.permissions().setScreenCaptureGranted(true);
    }

    SCOPED_TRACE("no backend installed: an error at once");
    // Without backends the request is answered synchronously, so the answer is checked without
    // running the runtime.
    installed.uninstallBackends();
    request(true);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, sck::SCStreamError{sck::SCStreamErrorFailedToStart});
}

}  // namespace

// A capture asked for at a quarter of the window's size is the whole window made small: the
// window drawn at its own size and shrunk by the platform's scaled draw, not a corner of it
// drawn with full-size chrome. Both paths that answer small pictures: the framework's capture
// at a configured size, and the window server's capture of a window held in the strip.
TEST_F(SimScreenCaptureTest, ACaptureAtAQuarterOfTheWindowsSizeIsTheWindowDrawnAndScaled) {
    namespace cf = platform::cf;
    // 624 by 448 is four times 156 by 112, the size of the context and of the captures.
    const CGWindowID tall = world.openWindow(
        mail, {.title = "Quarterly", .frame = cg::CGRectMake(40, 60, 624, 448)});
    // A 156x112 context with premultiplied alpha in 32-bit little-endian order; it receives the
    // scaled reference.
    const auto context = cg::CGBitmapContextCreate(
        nullptr, 156, 112, 8, 0, cg::CGColorSpaceCreateDeviceRGB(),
        cg::kCGImageAlphaPremultipliedFirst | cg::kCGBitmapByteOrder32Little);
    ASSERT_TRUE(context);

    // Finds `tall` in fresh content and asks for a screenshot of that window alone at 156x112. The
    // runtime is drained twice: once for the content, once for the image.
    auto frameworkCapture = [&]() -> cf::CGImageRef {
        request(true);
        runtime.runUntilIdle();
        for (const auto& w : answer->content->windows()) {
            if (w.windowID() != tall) continue;
            sck::SCStreamConfiguration configuration;
            configuration.setWidth(156);
            configuration.setHeight(112);
            cf::CGImageRef image;
            sck::SCScreenshotManager::captureImageWithFilter(
                sck::SCContentFilter(w), configuration,
                [&image](cf::CGImageRef captured, std::optional<sck::SCStreamError>) {
                    image = std::move(captured);
                });
            runtime.runUntilIdle();
            return image;
        }
        // Null when `tall` is not listed, which fails the ASSERT in the loop.
        return nullptr;
    };
    auto stripCapture = [&]() -> cf::CGImageRef {
        // Mail off stage: another application in front, Stage Manager on.
        const pid_t notes = world.launchApp({.name = "Notes"});
        world.openWindow(notes, {.title = "Note", .frame = cg::CGRectMake(300, 100, 400, 300)});
        world.activate(notes);
        world.stageManager().setEnabled(true);
        // Asks the window server's capture for this one window; an absent answer or one with a
        // different count becomes null.
        const CGWindowID ids[] = {tall};
        const auto images = cf::arrayOf<cf::Image>(
            cg::CGSHWCaptureWindowList(sim::kSimConnectionID, ids, 1, 0xA00));
        return images && images->size() == 1 ? (*images)[0] : nullptr;
    };
    struct Case {
        const char* name;
        std::function<cf::CGImageRef()> capture;
    };
    const Case cases[] = {{"the framework's capture at a configured size", frameworkCapture},
                          {"the window server's capture of a window in the strip", stripCapture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference: the window drawn at its own size, drawn into a quarter-size context.
        const auto colour = world.process(mail)->colour;
        // The reference comes from the same drawing routine at the window's own frame, and is then
        // shrunk by the context's scaled draw.
        const auto reference = sim::drawWindow(sim::drawnWindow(*world.window(tall), colour));
        // The whole window is drawn over the whole context, so every pixel of the context holds
        // the scaled window.
        cg::CGContextDrawImage(context, cg::CGRectMake(0, 0, 156, 112), reference);
        const auto scaled = cg::CGBitmapContextCreateImage(context);
        const auto image = c.capture();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), 156u);
        ASSERT_EQ(image->height(), 112u);
        // The largest difference in any channel over every pixel; up to 2 is tolerated for
        // rounding.
        int worst = 0;
        for (std::size_t y = 0; y < 112; ++y) {
            for (std::size_t x = 0; x < 156; ++x) {
                const auto a = image->pixel(x, y), b = scaled->pixel(x, y);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g),
                                  std::abs(a.b - b.b), std::abs(a.a - b.a)});
            }
        }
        EXPECT_LE(worst, 2) << "the capture differs from the scaled window";
        // The title bar is a quarter of its height too: the body's colour shows from row 8 on.
        const auto body = image->pixel(150, 9);
        // Colour components are fractions, scaled by 255 to compare with 8-bit channels, within 3.
        EXPECT_NEAR(body.r, colour.red * 255, 3);
        EXPECT_NEAR(body.b, colour.blue * 255, 3);
    }
}
