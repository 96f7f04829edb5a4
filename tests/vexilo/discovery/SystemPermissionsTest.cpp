/*
 * Tests the permission layer: a process-wide screen-capture answer that is asked once and
 * afterwards changed only by a refresh, a headless flag that stops both asking and storing a
 * grant, and instances that publish state changes to subscribers. It also covers requests that
 * prompt and open the matching privacy panes, and scenario JSON whose grants set the simulated
 * machine's permissions or are rejected with a path-qualified message. Refreshes run as background
 * work, so each test calls runtime.runUntilIdle() before checking what a refresh stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/ScenarioLoader.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/SystemPermissions.h"

namespace {

using vexilo::cachedScreenCaptureAccess;
using vexilo::PermissionState;
using vexilo::SystemPermissions;

// Each test runs in its own process, so the cached screen-capture answer starts unasked.
class SystemPermissionsTest : public testsupport::DesktopFixture {
  protected:
    // Clears the headless flag a test may have set, so each fixture ends with the library out of
    // headless mode.
    ~SystemPermissionsTest() override { vexilo::setLibraryHeadless(false); }

    // Counts journal entries whose call matches exactly, over a snapshot of the journal taken at
    // the time of the call.
    std::size_t callsOf(std::string_view call) const {
        const auto journal = world.journal();
        return static_cast<std::size_t>(std::ranges::count_if(
            journal, [&](const sim::JournalEntry& e) { return e.call == call; }));
    }
    // Returns the name of each openURL entry, in the order the addresses were opened.
    std::vector<std::string> openedAddresses() const {
        std::vector<std::string> out;
        for (const auto& e : world.journal()) {
            if (e.call == "openURL") out.push_back(e.name);
        }
        return out;
    }
};

TEST_F(SystemPermissionsTest, ScreenCaptureAnswerIsAskedOnceAndLaterGrantsWaitForARefresh) {
    world.permissions().setScreenCaptureGranted(false);
    // The first call asks the system (one preflight); the second returns the stored false although
    // the world now grants access.
    EXPECT_FALSE(cachedScreenCaptureAccess());
    world.permissions().setScreenCaptureGranted(true);
    EXPECT_FALSE(cachedScreenCaptureAccess());
    EXPECT_EQ(callsOf("CGPreflightScreenCaptureAccess"), 1u);

    const auto permissions = SystemPermissions::shared();
    // The shared instance reports the stored false too, not the world's new grant.
    EXPECT_FALSE(permissions->currentState().screenCaptureGranted);
    permissions->refresh();
    EXPECT_FALSE(cachedScreenCaptureAccess()) << "the refresh runs in the background";
    runtime.runUntilIdle();
    // Only after the background refresh runs do both the cached answer and the instance state read
    // true.
    EXPECT_TRUE(cachedScreenCaptureAccess());
    EXPECT_EQ(permissions->currentState(), (PermissionState{true, true}));
    EXPECT_TRUE(permissions->currentState().allGranted());
}

// While headless, neither the cached answer nor create() asks, and both report false. Clearing the
// flag lets the first later call ask once and get the default grant.
TEST_F(SystemPermissionsTest, HeadlessBeforeFirstUseAsksNothingUntilItIsCleared) {
    vexilo::setLibraryHeadless(true);
    EXPECT_FALSE(cachedScreenCaptureAccess());
    EXPECT_FALSE(SystemPermissions::create()->currentState().screenCaptureGranted);
    EXPECT_EQ(callsOf("CGPreflightScreenCaptureAccess"), 0u);
    vexilo::setLibraryHeadless(false);
    EXPECT_TRUE(cachedScreenCaptureAccess());
    EXPECT_EQ(callsOf("CGPreflightScreenCaptureAccess"), 1u);
}

// A state subscription receives the current value at once, while objectWillChange fires only on a
// change, and fires before the new state is published.
TEST_F(SystemPermissionsTest, RefreshPublishesOnlyRealChangesAndNewSubscribersGetTheCurrentState) {
    const auto permissions = SystemPermissions::create();
    std::vector<std::string> events;
    auto willChange = permissions->objectWillChange().subscribe(
        [&](std::monostate) { events.push_back("will change"); });
    auto state = permissions->currentStatePublisher().subscribe([&](const PermissionState& s) {
        events.push_back(std::string("state ") + (s.accessibilityGranted ? "ax" : "-") +
                         (s.screenCaptureGranted ? " sc" : " -"));
    });
    EXPECT_EQ(events, (std::vector<std::string>{"state ax sc"}));

    permissions->refresh();
    runtime.runUntilIdle();
    // A refresh that finds the same values publishes nothing on either publisher.
    EXPECT_EQ(events.size(), 1u) << "nothing changed";

    world.permissions().setAccessibilityEnabled(false);
    permissions->refresh();
    runtime.runUntilIdle();
    // Only accessibility was revoked, so screen capture stays granted in the new state.
    EXPECT_EQ(events, (std::vector<std::string>{"state ax sc", "will change", "state - sc"}));
    EXPECT_FALSE(permissions->currentState().allGranted());
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
}

// A headless refresh stores false instead of asking, and that stored false outlives the flag:
// clearing it does not cause a fresh ask.
TEST_F(SystemPermissionsTest, RefreshWhileHeadlessStoresNoGrant) {
    const auto permissions = SystemPermissions::create();
    ASSERT_TRUE(cachedScreenCaptureAccess());
    vexilo::setLibraryHeadless(true);
    permissions->refresh();
    runtime.runUntilIdle();
    EXPECT_FALSE(permissions->currentState().screenCaptureGranted);
    vexilo::setLibraryHeadless(false);
    EXPECT_FALSE(cachedScreenCaptureAccess());
}

// The first refresh after the flag clears stores its answer (false). The later grant is not seen
// because the cached answer is not recomputed once a refresh has set it.
TEST_F(SystemPermissionsTest, AnswerStoredByARefreshBeforeFirstUseIsNotComputedOverLater) {
    vexilo::setLibraryHeadless(true);
    const auto permissions = SystemPermissions::create();  // headless: the answer stays unasked
    vexilo::setLibraryHeadless(false);
    world.permissions().setScreenCaptureGranted(false);
    permissions->refresh();
    runtime.runUntilIdle();
    world.permissions().setScreenCaptureGranted(true);
    EXPECT_FALSE(cachedScreenCaptureAccess())
        << "the refreshed answer stands until the next refresh";
}

// The refresh's background work still runs after the last reference is dropped and replaces the
// process-wide answer, but the gone instance publishes no new state.
TEST_F(SystemPermissionsTest, RefreshOfAnInstanceThatWentAwayStillReplacesTheAnswer) {
    world.permissions().setScreenCaptureGranted(false);
    auto permissions = SystemPermissions::create();
    std::size_t delivered = 0;
    auto subscription = permissions->currentStatePublisher().subscribe(
        [&](const PermissionState&) { ++delivered; });
    world.permissions().setScreenCaptureGranted(true);
    permissions->refresh();
    permissions.reset();
    runtime.runUntilIdle();
    EXPECT_TRUE(cachedScreenCaptureAccess());
    EXPECT_EQ(delivered, 1u) << "only the value at subscription";
}

// Each request prompts and then opens its privacy pane. The pane addresses must appear in request
// order: accessibility, then screen recording.
TEST_F(SystemPermissionsTest, RequestsPromptAndOpenTheirPrivacyPanes) {
    const auto permissions = SystemPermissions::create();
    world.clearJournal();
    permissions->requestAccessibility();
    const auto journal = world.journal();
    // The first journal entry after the clear must be the trust check made with the "prompt"
    // option.
    ASSERT_GE(journal.size(), 1u);
    EXPECT_EQ(journal[0].call, "AXIsProcessTrusted");
    EXPECT_EQ(journal[0].name, "prompt");

    permissions->requestScreenRecording();
    // The screen-recording request creates exactly one display stream; its journal name is
    // compared verbatim.
    EXPECT_EQ(callsOf("CGDisplayStreamCreateWithDispatchQueue"), 1u);
    const auto all = world.journal();
    const auto stream = std::ranges::find(
        all, std::string("CGDisplayStreamCreateWithDispatchQueue"), &sim::JournalEntry::call);
    ASSERT_NE(stream, all.end());
    EXPECT_EQ(stream->name, "1 1x1");
    EXPECT_EQ(openedAddresses(),
              (std::vector<std::string>{std::string(vexilo::kAccessibilityPaneAddress),
                                        std::string(vexilo::kScreenRecordingPaneAddress)}));
}

TEST_F(SystemPermissionsTest, ScreenRecordingRequestWhileHeadlessOnlyLogs) {
    // The capture is created before the flag is set and reset before the assertions, so lines
    // holds exactly what the request logged.
    auto log = std::make_unique<testsupport::LogCapture>();
    vexilo::setLibraryHeadless(true);
    world.clearJournal();
    SystemPermissions::create()->requestScreenRecording();
    const auto lines = log->lines;
    log.reset();
    // A headless screen-recording request logs one debug line and neither creates a stream nor
    // opens a pane.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "DEBUG requestScreenRecording skipped — headless mode is active"}));
    EXPECT_EQ(callsOf("CGDisplayStreamCreateWithDispatchQueue"), 0u);
    EXPECT_TRUE(openedAddresses().empty());
}

TEST_F(SystemPermissionsTest, PrivacySettingsOpenThePaneOfTheirPermission) {
    const struct {
        const char* name;
        SystemPermissions::PermissionType type;
        const char* suffix;
    } cases[] = {
        {"accessibility", SystemPermissions::PermissionType::accessibility,
         "?Privacy_Accessibility"},
        {"screen recording", SystemPermissions::PermissionType::screenRecording,
         "?Privacy_ScreenCapture"},
    };
    // Both permissions open one address under the same security preferences prefix and differ only
    // in the query suffix.
    const auto permissions = SystemPermissions::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.clearJournal();
        permissions->openPrivacySettings(c.type);
        const auto opened = openedAddresses();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(
            opened[0].starts_with("x-apple.systempreferences:com.apple.preference.security"));
        EXPECT_TRUE(opened[0].ends_with(c.suffix)) << opened[0];
    }
}

// Runs without the desktop fixture. loadScenario returns either a world or an error whose message
// is checked verbatim.
TEST(PermissionScenario, ScenarioGrantsReachTheSimulatedMachine) {
    auto withheld =
        sim::loadScenario(R"({"grants": {"accessibility": true, "screenCapture": false}})");
    ASSERT_TRUE(withheld) << withheld.error().message;
    EXPECT_FALSE((*withheld)->permissions().screenCaptureGranted());
    EXPECT_TRUE((*withheld)->permissions().accessibilityEnabled());
    // An empty scenario grants screen capture by default.
    auto defaults = sim::loadScenario("{}");
    ASSERT_TRUE(defaults);
    EXPECT_TRUE((*defaults)->permissions().screenCaptureGranted());

    const struct {
        const char* json;
        const char* error;
    } faults[] = {
        {R"({"grants": {"screen": true}})", "$.grants.screen: unknown key"},
        {R"({"grants": {"screenCapture": 1}})", "$.grants.screenCapture: expected true or false"},
        {R"({"accessibilityEnabled": false, "grants": {"accessibility": true}})",
         "$.grants.accessibility: contradicts $.accessibilityEnabled"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.json);
        const auto loaded = sim::loadScenario(f.json);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, f.error);
    }
}

}  // namespace
