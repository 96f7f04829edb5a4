/*
 * Tests WindowTracker's preview capture through TrackerFixture. capturePreviews(pid) captures new
 * images for a process's windows whose previews are stale, stores them in the repository,
 * announces each as a "preview <id>" event and returns the process's windows. capturePreview(id)
 * does the same for one window and returns the image, or none. Every pass starts with both Mail
 * windows stale. Headless mode, set either library-wide or on the tracker's screenshot service,
 * blocks capture and events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

class PreviewPassTest : public testsupport::TrackerFixture {
  protected:
    PreviewPassTest() {
        track(mail);
        // Tracking Mail emits events of its own, and this discards them so each test sees only
        // what its passes send.
        takeEvents();
        // Discovery captured fresh previews; let them go stale.
        runtime.advance(31s);
    }
    std::vector<vexilo::CapturedWindow> pass() {
        // capturePreviews is asynchronous, and runBlocking runs it to completion on the simulated
        // runtime.
        return runtime.runBlocking(tracker->capturePreviews(mail));
    }
    // The event text the fixture records for a stored preview.
    std::string preview(CGWindowID id) { return "preview " + std::to_string(id); }

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

TEST_F(PreviewPassTest, StalePreviewsAreCapturedStoredAndAnnouncedAndFreshOnesAreLeftAlone) {
    const auto windows = pass();
    EXPECT_EQ(windows.size(), 2u);
    EXPECT_THAT(takeEvents(), UnorderedElementsAre(preview(inbox), preview(drafts)));
    for (const auto& window : windows) {
        EXPECT_EQ(window.previewTimestamp(), runtime.clock().date()) << window.id();
    }
    // The second pass comes at the same instant, so both previews are fresh: nothing is captured
    // or announced, yet both windows are still returned.
    EXPECT_EQ(pass().size(), 2u);
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(PreviewPassTest, AWindowWhoseCaptureAnswersNoImageIsSkipped) {
    struct Case {
        const char* name;
        sim::CaptureAnswer answer;
    };
    const std::vector<Case> cases = {
        {"absent", sim::CaptureAnswer::absent},
        {"not a list of images", sim::CaptureAnswer::notImages},
        {"an empty list", sim::CaptureAnswer::emptyList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.capture().setAnswer(inbox, c.answer);
        // Each case moves on 31 s so both previews are stale again. Inbox's capture gives no
        // image, so only Drafts is announced, while both windows are still returned.
        runtime.advance(31s);
        EXPECT_EQ(pass().size(), 2u);
        EXPECT_THAT(takeEvents(), UnorderedElementsAre(preview(drafts)));
    }
}

TEST_F(PreviewPassTest, WhileHeadlessNothingIsCapturedOrSent) {
    struct Case {
        const char* name;
        bool library;
        bool service;
    };
    const std::vector<Case> cases = {
        {"the library-wide flag", true, false},
        {"the discovery's screenshot service", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vexilo::setLibraryHeadless(c.library);
        // Each case sets both flags, which turns off the flag the previous case turned on.
        tracker->setScreenshotHeadless(c.service);
        EXPECT_EQ(pass().size(), 2u);
        EXPECT_THAT(takeEvents(), IsEmpty());
    }
}

TEST_F(PreviewPassTest, ASingleCaptureStoresAndAnnouncesTheImageOrAnswersNone) {
    const auto image = runtime.runBlocking(tracker->capturePreview(inbox));
    ASSERT_TRUE(image);
    EXPECT_EQ(tracker->repository()->cachedPreview(inbox), image);
    EXPECT_THAT(takeEvents(), UnorderedElementsAre(preview(inbox)));
    // A failed capture returns no image and announces nothing.
    world.capture().fail(drafts);
    EXPECT_FALSE(runtime.runBlocking(tracker->capturePreview(drafts)));
    EXPECT_THAT(takeEvents(), IsEmpty());
}

}  // namespace
