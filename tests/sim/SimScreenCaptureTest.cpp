#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/sck/SCShareableContent.h"
#include "sim/SimScreenCapture.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace cg = platform::cg;
namespace sck = platform::sck;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;

class SimScreenCaptureTest : public testsupport::DesktopFixture {
  protected:
    struct Answer {
        sck::SCShareableContentRef content;
        std::optional<sck::SCStreamError> error;
    };

    // Makes the request; the answer lands in `answer` once it comes.
    void request(bool onScreenOnly) {
        answer.reset();
        sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
            true, onScreenOnly,
            [this](sck::SCShareableContentRef content, std::optional<sck::SCStreamError> error) {
                answer = Answer{std::move(content), error};
            });
    }

    std::vector<CGWindowID> listedIDs() const {
        std::vector<CGWindowID> ids;
        for (const auto& w : answer->content->windows()) ids.push_back(w.windowID());
        return ids;
    }

    std::optional<Answer> answer;
    pid_t mail = world.launchApp({.name = "Mail"});
    CGWindowID inbox = world.openWindow(
        mail,
        {.title = "Inbox", .frame = cg::CGRectMake(10, 20, 800, 600), .serverTitle = "Inbox (3)"});
    CGWindowID archive = world.openWindow(mail, {.title = "Archive", .minimized = true});
};

TEST_F(SimScreenCaptureTest, ContentListsTheWindowsAsTheyWereWhenAsked) {
    world.capture().setShareableContentLatency(3s);
    world.capture().addRawShareableWindow(sck::SCWindow({.windowID = 77}));
    request(true);
    world.closeWindow(inbox);  // after the request: the content already holds it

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
    EXPECT_FALSE(answer->content->windows()[1].owningApplication());

    world.capture().setShareableContentLatency(0s);
    request(false);
    runtime.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(listedIDs(), (std::vector<CGWindowID>{archive, 77}));
    EXPECT_FALSE(answer->content->windows()[0].isOnScreen());
    EXPECT_EQ(world.capture().shareableContentRequests(), 2);
}

TEST_F(SimScreenCaptureTest, RefusedRequestsAnswerAnError) {
    struct Case {
        const char* name;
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
        const auto journal = world.journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back().area, "sck");
        EXPECT_EQ(journal.back().result, c.code);
        world.capture().clearShareableContentFailure();
        world.permissions().setScreenCaptureGranted(true);
    }

    SCOPED_TRACE("no backend installed: an error at once");
    installed.uninstallBackends();
    request(true);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, sck::SCStreamError{sck::SCStreamErrorFailedToStart});
}

}  // namespace
