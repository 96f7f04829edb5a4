/*
 * Checks the thumbnail generator against a simulated machine: shared captures per window, the
 * order of image sources, how capture sizes are clamped, full-size previews backed by a frame
 * cache under Stage Manager, and the prewarm after an activation. The fixture installs a graphics
 * backend that counts bitmap contexts made on the main thread, and a library stub that answers
 * window lists from stored records. Tests drive the simulated runtime with `runUntil`, `advance`
 * and `runUntilIdle`. Most of them end by checking that no capture, frame read or bitmap work ran
 * on the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cg/CGBitmapContext.h"
#include "platform/runtime/Runtime.h"
#include "tests/app/stage/StageFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::FullSizePreviewResult;
using vistrel::ThumbnailGenerator;
using vistrel::WindowInfo;
using Kind = FullSizePreviewResult::Kind;

// The library's store for the prewarm's window lists: the records a test put there.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    // Keeps only the records whose owner pid equals the application's process identifier, so an
    // application with no stored records gets an empty list.
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef app) override {
        std::vector<vexilo::CapturedWindow> out;
        for (const auto& r : records) {
            if (r.ownerPID() == app->processIdentifier()) out.push_back(r);
        }
        co_return out;
    }
    // Does nothing, so no test sees the library refresh a preview.
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override { co_return; }

    std::vector<vexilo::CapturedWindow> records;
};

// Counts the bitmap contexts made on the main thread: the frame cache's blank test and
// downscale each make one, and those read every pixel of a capture.
class MainThreadBitmaps final : public cg::GraphicsBackend {
  public:
    // Always allows the context and only counts, so the test's capture paths run unchanged while
    // `expectNothingOnTheMainThread` reads the count.
    bool allowsBitmapContext(std::size_t, std::size_t) override {
        if (rt::isMainThread()) ++onMain;
        return true;
    }
    int onMain = 0;
};

class ThumbnailGeneratorTest : public testsupport::StageFixture {
  protected:
    // The backend is installed for one test only: the destructor removes it, so a later test never
    // adds to this test's counter.
    ThumbnailGeneratorTest() { cg::installGraphicsBackend(bitmaps); }
    ~ThumbnailGeneratorTest() override { cg::installGraphicsBackend(nullptr); }

    // `stageManagerEnabled` reads the member each time it is called, so a test can change
    // `stageManagerOn` after the generator exists. `FullSizePreviewTest` relies on this because it
    // makes its generator in a member initializer. `setPreviewCacheDuration` records whatever
    // creation hands over.
    std::shared_ptr<ThumbnailGenerator> makeGenerator() {
        return ThumbnailGenerator::create({
            .stageManagerEnabled = [this] { return stageManagerOn; },
            .library = library,
            .events = std::nullopt,
            .setPreviewCacheDuration = [this](double s) { previewCacheDuration = s; },
        });
    }
    // Built from the window's state as it stands now. With `withRecord` false, `capturedWindow`
    // stays empty, so there is no library record and no cached preview to use.
    WindowInfo info(CGWindowID id, bool anotherSpace = false, bool withRecord = true) const {
        const sim::WindowState w = *world.window(id);
        std::optional<vexilo::CapturedWindow> record;
        if (withRecord) record = recordOf(id);
        return WindowInfo({.id = id,
                           .title = w.title.value_or(""),
                           .frame = w.frame,
                           .isMinimized = w.minimized,
                           .isOnAnotherSpace = anotherSpace,
                           .pid = w.pid,
                           .capturedWindow = record});
    }
    // Captures of every kind the machine answered.
    int captures() const {
        // Framework single-window captures are not in this sum. Tests count them apart through
        // `singleWindowCaptures`, as the first case of the source-order table shows: one framework
        // capture and zero here.
        return count("CGSHWCaptureWindowList") + world.capture().windowImageRequests();
    }
    void expectNothingOnTheMainThread() const {
        EXPECT_EQ(world.capture().mainThreadCaptures(), 0);
        EXPECT_EQ(world.capture().mainThreadFrameReads(), 0);
        // Any of the three counters above zero fails the test.
        EXPECT_EQ(bitmaps->onMain, 0) << "a frame was tested or downscaled on the main thread";
    }

    std::shared_ptr<MainThreadBitmaps> bitmaps = std::make_shared<MainThreadBitmaps>();
    bool stageManagerOn = false;
    double previewCacheDuration = 0;
    std::shared_ptr<StoredWindows> library = std::make_shared<StoredWindows>();
    // These members are initialized in declaration order after the fixture's `world`. Each test
    // therefore starts with Notes and Mail running and one 1000 x 800 window each: draft belongs
    // to Notes, inbox to Mail.
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID draft =
        world.openWindow(notes, {.title = "Draft", .frame = cg::CGRectMake(100, 100, 1000, 800)});
    CGWindowID inbox =
        world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(200, 120, 1000, 800)});
};

TEST_F(ThumbnailGeneratorTest, CreationHandsTheLibraryAFiveSecondPreviewFreshness) {
    auto generator = makeGenerator();
    // Creation passes 5 s through the callback, and the static `cacheDuration` holds the same
    // value.
    EXPECT_EQ(previewCacheDuration, 5.0);
    EXPECT_EQ(ThumbnailGenerator::cacheDuration, 5.0);
}

TEST_F(ThumbnailGeneratorTest, ConcurrentRequestsForOneWindowShareOneCapture) {
    auto generator = makeGenerator();
    // The 100 ms latency keeps the capture in flight long enough for both requests to meet it.
    world.capture().setLatency(100ms);
    auto first = rt::spawn(rt::mainQueue(), generator->thumbnail(info(draft, false, false)));
    auto second = rt::spawn(rt::mainQueue(), generator->thumbnail(info(draft, false, false)));
    ASSERT_TRUE(runtime.runUntil([&] { return generator->hasInFlightCapture(draft); }, 1min));
    // Cancelling the first request must not cancel the shared capture. The test then expects
    // exactly one capture, the cancelled task's result equal to the second's, and the in-flight
    // entry removed once the capture is done.
    first.cancel();  // the caller goes away; the capture goes on for the other
    ASSERT_TRUE(runtime.runUntil([&] { return second.isFinished(); }, 1min));
    runtime.runUntilIdle();
    EXPECT_EQ(captures(), 1);
    ASSERT_TRUE(*second.result());
    EXPECT_EQ(*first.result(), *second.result());
    EXPECT_FALSE(generator->hasInFlightCapture(draft));
    expectNothingOnTheMainThread();
}

// The table gives each path's order. On another Space the framework comes first, then the cached
// preview, then a window-server capture. On the current Space the preview comes first, then a
// capture, and the framework is never asked. For example, "another Space, framework fails" gives
// the 10-pixel preview, with one framework capture and none from the window server.
TEST_F(ThumbnailGeneratorTest, TakesTheFirstSourceThatGivesAnImage) {
    auto generator = makeGenerator();
    const auto preview = cf::Image::filled(10, 10, {1, 2, 3, 255});
    struct Case {
        std::string name;
        bool anotherSpace;
        sim::SingleWindowCaptureAnswer framework;
        bool preview;
        std::size_t
            width;  // of the answer: 1000 from a capture, 10 the preview, 333 the framework's
        int frameworkCaptures, windowServerCaptures;
    };
    const std::vector<Case> cases = {
        {"another Space: the framework", true, sim::SingleWindowCaptureAnswer::image, true, 1000, 1,
         0},
        {"another Space, framework fails: the preview", true, sim::SingleWindowCaptureAnswer::error,
         true, 10, 1, 0},
        {"another Space, no image, no preview: a capture", true,
         sim::SingleWindowCaptureAnswer::noImage, false, 1000, 1, 1},
        {"current Space: the preview", false, sim::SingleWindowCaptureAnswer::image, true, 10, 0,
         0},
        {"current Space, no preview: a capture", false, sim::SingleWindowCaptureAnswer::image,
         false, 1000, 0, 1},
    };
    // The generator and world carry over between cases, so every count below is a difference from
    // its value before the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.capture().setSingleWindowAnswer(c.framework);
        const std::size_t frameworkBefore = world.capture().singleWindowCaptures().size();
        const int capturesBefore = captures();
        auto window = info(draft, c.anotherSpace);
        // A record with a cached preview replaces the window's info. The rebuilt info has no
        // title.
        if (c.preview) {
            auto record = *window.capturedWindow();
            record.setCachedPreview(preview);
            window = WindowInfo({.id = draft,
                                 .frame = window.frame(),
                                 .isOnAnotherSpace = c.anotherSpace,
                                 .pid = notes,
                                 .capturedWindow = record});
        }
        const auto image = onMain(generator->thumbnail(window));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(world.capture().singleWindowCaptures().size() - frameworkBefore,
                  static_cast<std::size_t>(c.frameworkCaptures));
        EXPECT_EQ(captures() - capturesBefore, c.windowServerCaptures);
    }
    expectNothingOnTheMainThread();
}

// The resize to 640.9 x 480.2 checks truncation: the framework is asked for 640 x 480, without the
// cursor and ignoring the global clip display and shadows.
TEST_F(ThumbnailGeneratorTest, TheFrameworkCaptureAsksForTheWindowAtItsSizeWithoutExtras) {
    auto generator = makeGenerator();
    world.resizeWindow(draft, {640.9, 480.2});
    ASSERT_TRUE(onMain(ThumbnailGenerator::captureViaScreenCaptureKit(draft)));
    const auto asked = world.capture().singleWindowCaptures();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].windowID, draft);
    EXPECT_EQ(asked[0].width, 640u);
    EXPECT_EQ(asked[0].height, 480u);
    EXPECT_FALSE(asked[0].showsCursor);
    EXPECT_TRUE(asked[0].ignoreGlobalClipDisplay);
    EXPECT_TRUE(asked[0].ignoreShadowsSingleWindow);
    // A window number the world does not know gives no image.
    EXPECT_FALSE(onMain(ThumbnailGenerator::captureViaScreenCaptureKit(9999)));
}

// Traced from the table: 799.9 truncates to 799. Anything below one gives 1, and so do negatives,
// NaN and infinity. 1e12 is clamped to 16384, while infinity gives 1, not the upper bound.
TEST(CaptureDimension, IsAWholeNumberOfAtLeastOneWithOutsideValuesClamped) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        double points;
        std::size_t pixels;
    };
    const std::vector<Case> cases = {
        {"truncated", 799.9, 799}, {"below one", 0.4, 1}, {"negative", -20, 1},
        {"NaN", std::nan(""), 1},  {"infinite", inf, 1},  {"huge", 1e12, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vistrel::captureDimension(c.points), c.pixels);
    }
}

// Stage Manager holds Notes in the strip once Mail is in front: its captures come back
// tile-sized while its accessibility frame stays 1000 x 800.
class FullSizePreviewTest : public ThumbnailGeneratorTest {
  protected:
    // Changes only the simulated machine. The generator's view of Stage Manager is
    // `stageManagerOn`, which each test sets on its own.
    void offStage() {
        world.stageManager().setEnabled(true);
        world.activate(mail);
    }
    FullSizePreviewResult preview(const WindowInfo& window) {
        // Every preview through this helper asks for 320 x 200.
        return onMain(generator->fullSizePreview(window, {320, 200}));
    }
    std::shared_ptr<ThumbnailGenerator> generator = makeGenerator();
    // Cache entries are keyed by owning pid and window number.
    const vistrel::FullSizeFrameCache::Key key{notes, draft};
};

// With Notes still in front, the capture is full size: it is scaled to 320 wide, and its logical
// width of 1000 is stored. Once off stage, the tile-sized capture is too small, so the stored
// frame comes back: 600 x 480 pixels with its logical height of 800. After eviction, nothing is
// left to fall back to, so the result is `tooSmall`, and the small capture is not stored.
TEST_F(FullSizePreviewTest, WithStageManagerOnAUsableCaptureIsStoredAndATooSmallOneReplaced) {
    stageManagerOn = true;
    const auto fresh = preview(info(draft));
    ASSERT_EQ(fresh.kind, Kind::fresh);
    EXPECT_EQ(fresh.image->size().width, 320);
    EXPECT_EQ(generator->frameCache().freshLogicalSize(key)->width, 1000);

    offStage();
    const auto cached = preview(info(draft));
    ASSERT_EQ(cached.kind, Kind::cachedFrame);
    EXPECT_EQ(cached.image->size().width, 600);  // the frame's pixels
    EXPECT_EQ(cached.image->size().height, 480);
    EXPECT_EQ(cached.logicalSize->height, 800);

    generator->frameCache().evictWindow(draft);
    EXPECT_EQ(preview(info(draft)).kind, Kind::tooSmall);
    EXPECT_TRUE(generator->frameCache().snapshot().entries.empty());  // nothing stored
    expectNothingOnTheMainThread();
}

TEST_F(FullSizePreviewTest, WithStageManagerOnWindowsWithoutASizeOrOnAnotherSpaceAreNotStored) {
    stageManagerOn = true;
    struct Case {
        std::string name;
        WindowInfo window;
    };
    // Minimised before the cases are built, so that `info(inbox)` carries `isMinimized`.
    world.minimize(inbox);
    const std::vector<Case> cases = {
        {"no library record", info(draft, false, false)},
        {"minimised", info(inbox)},
        {"on another Space", info(draft, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each such window still gets a fresh image; only the storing is skipped.
        EXPECT_EQ(preview(c.window).kind, Kind::fresh);
        EXPECT_TRUE(generator->frameCache().snapshot().entries.empty());
    }
}

// Here the generator believes Stage Manager is off while the machine still captures tile-sized. A
// too-small image is then `unavailable`, not `tooSmall`, and nothing is ever stored.
TEST_F(FullSizePreviewTest, WithStageManagerOffATooSmallImageIsUnavailableAndTheCacheUnused) {
    offStage();  // the machine still captures tile-sized
    stageManagerOn = false;
    EXPECT_EQ(preview(info(draft, false, false)).kind, Kind::unavailable);
    // A frame of zero width still gives `fresh`, although the capture is tile-sized.
    auto sideless = WindowInfo({.id = draft, .frame = cg::CGRectMake(0, 0, 0, 800), .pid = notes});
    EXPECT_EQ(preview(sideless).kind, Kind::fresh);
    world.capture().fail(inbox);
    EXPECT_EQ(preview(info(inbox, false, false)).kind, Kind::unavailable);
    EXPECT_TRUE(generator->frameCache().snapshot().entries.empty());
}

// A card whose size changed asks again at once while its first request is still out: the two
// requests share one capture, and each answer has the size its request asked for.
TEST_F(FullSizePreviewTest, OnTheCurrentSpaceASecondRequestJoinsTheRunningCapture) {
    stageManagerOn = true;
    // A one-second latency on draft keeps the first capture running when the second request
    // arrives. Both answers come from that capture, each scaled to its own requested width: 320
    // and 160.
    world.capture().setLatency(draft, 1s);
    const int before = captures();
    auto first = rt::spawn(rt::mainQueue(), generator->fullSizePreview(info(draft), {320, 200}));
    auto second = rt::spawn(rt::mainQueue(), generator->fullSizePreview(info(draft), {160, 100}));
    ASSERT_TRUE(runtime.runUntil([&] { return first.isFinished() && second.isFinished(); }, 1min));
    EXPECT_EQ(captures() - before, 1);
    ASSERT_EQ(first.result()->kind, Kind::fresh);
    ASSERT_EQ(second.result()->kind, Kind::fresh);
    EXPECT_EQ(first.result()->image->size().width, 320);
    EXPECT_EQ(second.result()->image->size().width, 160);
    EXPECT_FALSE(generator->hasInFlightCapture(draft));
    // Once it ended, the next request captures again.
    EXPECT_EQ(preview(info(draft)).kind, Kind::fresh);
    EXPECT_EQ(captures() - before, 2);
}

TEST_F(FullSizePreviewTest, NoImageAtAllIsUnavailable) {
    stageManagerOn = true;
    world.capture().fail(draft);
    EXPECT_EQ(preview(info(draft)).kind, Kind::unavailable);
}

// Without the Screen Recording grant no path gives a window's picture: the library refuses, the
// public capture that it falls back to shows no other application's window, and the framework
// refuses too. The card then has nothing to show.
TEST_F(FullSizePreviewTest, WithoutScreenRecordingEveryPathIsUnavailable) {
    // The grant stays off for every case, so each path must end `unavailable`.
    world.permissions().setScreenCaptureGranted(false);
    struct Case {
        std::string name;
        bool stageManager;
        bool anotherSpace;
    };
    const std::vector<Case> cases = {
        {"Stage Manager on, current Space", true, false},
        {"Stage Manager on, another Space", true, true},
        {"Stage Manager off", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stageManagerOn = c.stageManager;
        // Only journal entries after `before` are searched, so the public-capture call found
        // belongs to this case and not to an earlier one.
        const std::size_t before = world.journal().size();
        EXPECT_EQ(preview(info(draft, c.anotherSpace, false)).kind, Kind::unavailable);
        const auto journal = world.journal();
        const auto fallback =
            std::find_if(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end(),
                         [](const auto& e) { return e.call == "CGWindowListCreateImage"; });
        ASSERT_NE(fallback, journal.end()) << "the public capture was asked";
        EXPECT_NE(fallback->result, 0) << "and gave no image";
    }
    // No case stored a frame.
    EXPECT_TRUE(generator->frameCache().snapshot().entries.empty());
}

// The minimised window and the one on another Space both have records, yet only the draft is
// captured. The prewarm waits: nothing happens at 399 ms, and by 1.399 s there is exactly one
// capture and one cache entry.
TEST_F(ThumbnailGeneratorTest, AnActivationPrewarmsTheCacheAfterFourTenthsOfASecond) {
    auto generator = makeGenerator();
    const CGWindowID hidden = world.openWindow(notes, {.title = "Hidden"});
    const CGWindowID elsewhere = world.openWindow(notes, {.title = "Elsewhere"});
    world.minimize(hidden);
    const auto other = world.windowServer().addSpace({});
    world.windowServer().setWindowSpaces(elsewhere, {other});
    library->records = {recordOf(draft), recordOf(hidden), recordOf(elsewhere)};
    // Lets the launches and openings settle, so that `before` excludes their captures.
    runtime.runUntilIdle();
    const int before = captures();

    // This notification carries no application. The counts below show it started no capture.
    auto& centre = appkit::NSWorkspace::shared().notificationCenter();
    centre.postNotificationName(std::string(appkit::NSWorkspaceDidActivateApplicationNotification),
                                nullptr, platform::foundation::NSUserInfo{});  // no application
    world.activate(notes);
    runtime.advance(399ms);
    EXPECT_EQ(captures(), before);
    runtime.advance(1s);
    EXPECT_EQ(captures(), before + 1);  // the draft only
    const auto s = generator->frameCache().snapshot();
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].first.windowID, draft);
    expectNothingOnTheMainThread();
}

}  // namespace
