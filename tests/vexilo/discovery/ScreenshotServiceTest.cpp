/*
 * Checks ScreenshotService against a simulated desktop whose journal records each window-server
 * and permission call. A single capture answers an image or a ScreenshotError. captureWindows
 * gathers, under a limit, a map from window id to image for the windows that gave one. Headless
 * mode, on the service or for the whole library, denies captures and asks nothing. A missing
 * screen-capture grant denies them without calling the window server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/ScreenshotService.h"
#include "vexilo/discovery/SystemPermissions.h"

namespace {

using platform::cg::CGWindowID;
using vexilo::ScreenshotError;
using vexilo::ScreenshotService;
using namespace std::chrono_literals;

// Reduces a capture result to its error, or nothing on success, so cases compare errors directly.
std::optional<ScreenshotError> errorOf(
    const std::expected<platform::cf::ImageRef, ScreenshotError>& r) {
    if (r) return std::nullopt;
    return r.error();
}

// Each test runs in its own process, so the cached screen-capture answer starts unasked.
class ScreenshotServiceTest : public testsupport::DesktopFixture {
  protected:
    // Restores library-wide headless mode, which one test switches on.
    ~ScreenshotServiceTest() override { vexilo::setLibraryHeadless(false); }

    std::vector<sim::JournalEntry> callsOf(std::string_view call) const {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : world.journal()) {
            if (e.call == call) out.push_back(e);
        }
        return out;
    }

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(
        mail, {.title = "Inbox", .frame = platform::cg::CGRectMake(0, 0, 320, 200)});
};

// Both checks matter: the result must hold a value, and the image reference inside must be
// non-null. One capture call is made, carrying the window and the options the service passed.
TEST_F(ScreenshotServiceTest, CaptureAnswersTheWindowsImageFromOneWindowServerCall) {
    const auto image = ScreenshotService{}.capture(inbox);
    ASSERT_TRUE(image);
    ASSERT_TRUE(*image);
    EXPECT_EQ((*image)->width(), 320u);
    EXPECT_EQ((*image)->height(), 200u);
    const auto calls = callsOf("CGSHWCaptureWindowList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, inbox);
    EXPECT_EQ(calls[0].name, "options=0xa00");
}

TEST_F(ScreenshotServiceTest, HeadlessServiceOrLibraryIsDeniedWithoutAskingAnything) {
    const struct {
        const char* name;
        bool serviceHeadless;
        bool libraryHeadless;
    } cases[] = {{"service headless", true, false}, {"library headless", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vexilo::setLibraryHeadless(c.libraryHeadless);
        const auto image = ScreenshotService{.headless = c.serviceHeadless}.capture(inbox);
        EXPECT_EQ(errorOf(image), ScreenshotError::permissionDenied);
        const ScreenshotService service{.headless = c.serviceHeadless};
        EXPECT_TRUE(runtime.runBlocking(service.captureWindows({inbox}, 4)).empty());
    }
    EXPECT_TRUE(world.journal().empty()) << "neither the grant nor the window server was asked";
}

// The grant answer is cached, so granting it later still denies captures and batches. Only a
// SystemPermissions refresh, run to idle, lets a capture succeed.
TEST_F(ScreenshotServiceTest, WithoutTheGrantCapturesAreDeniedUntilARefreshSeesIt) {
    world.permissions().setScreenCaptureGranted(false);
    const ScreenshotService service;
    EXPECT_EQ(errorOf(service.capture(inbox)), ScreenshotError::permissionDenied);
    world.permissions().setScreenCaptureGranted(true);
    EXPECT_EQ(errorOf(service.capture(inbox)), ScreenshotError::permissionDenied);
    EXPECT_TRUE(runtime.runBlocking(service.captureWindows({inbox}, 4)).empty());
    EXPECT_TRUE(callsOf("CGSHWCaptureWindowList").empty());

    vexilo::SystemPermissions::shared()->refresh();
    runtime.runUntilIdle();
    EXPECT_TRUE(service.capture(inbox));
}

TEST_F(ScreenshotServiceTest, WindowWithoutAnImageIsACaptureFailure) {
    // Both an unknown id and a window whose capture the simulation fails report captureFailure.
    const CGWindowID broken = world.openWindow(mail, {.title = "Broken"});
    world.capture().fail(broken);
    const struct {
        const char* name;
        CGWindowID id;
    } cases[] = {{"unknown window", 4242}, {"window the server refuses", broken}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(ScreenshotService{}.capture(c.id)), ScreenshotError::captureFailure);
    }
}

TEST_F(ScreenshotServiceTest, BatchAnswersTheWindowsThatGaveAnImageOncePerId) {
    // The five entries include inbox twice and an unknown id. Each entry gets its own capture
    // call, while the map keeps only the two windows that gave an image.
    const CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
    const CGWindowID broken = world.openWindow(mail, {.title = "Broken"});
    world.capture().fail(broken);
    const auto images = runtime.runBlocking(
        ScreenshotService{}.captureWindows({inbox, broken, drafts, inbox, 4242}, 2));
    EXPECT_EQ(images.size(), 2u);
    EXPECT_TRUE(images.contains(inbox));
    EXPECT_TRUE(images.contains(drafts));
    EXPECT_EQ(callsOf("CGSHWCaptureWindowList").size(), 5u) << "one call per id";
}

// An empty list answers an empty map without calling the window server.
TEST_F(ScreenshotServiceTest, BatchOfNoWindowsCapturesNothing) {
    EXPECT_TRUE(runtime.runBlocking(ScreenshotService{}.captureWindows({}, 4)).empty());
    EXPECT_TRUE(callsOf("CGSHWCaptureWindowList").empty());
}

}  // namespace
