/*
 * Checks the settings model against a user-defaults store kept in a per-test config directory. The
 * simulated world is installed, so launch-at-login registration goes to its fake login-items
 * service. Reads fall back to built-in defaults without registering them, and a stored value of
 * the wrong kind or an unknown name reads as the default and stays stored. Writes reach the store
 * at once and notify observers, and the login-item call records its error text. A second store
 * opened on the same file checks that values survive a restart and that a truncated file is set
 * aside.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/shell/AppSettings.h"
#include "platform/cf/CF.h"
#include "platform/observation/Observation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"

namespace {

namespace cf = platform::cf;
using platform::foundation::NSError;
using platform::foundation::NSUserDefaults;
using vistrel::AppSettings;
using vistrel::PanelTheme;
using vistrel::WindowControlButtonStyle;
using Keys = AppSettings::Keys;

// Members are built in declaration order, which this fixture relies on: the runtime and world
// exist before the world is installed, the config directory exists before the store opens its
// file, and the store exists before the settings model is built from it.
class AppSettingsTest : public ::testing::Test {
  protected:
    // The stored object's description as text, so a test can tell that a Boolean was stored as
    // "true"/"false" and not as a number.
    std::string raw(std::string_view key) const {
        return cf::CFCopyDescription(defaults.objectForKey(key));
    }

    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    // Held for the whole test so the fixture's world stays installed; the launch-at-login cases
    // install their own fresh world over it and uninstall it again.
    sim::Installation installed = world.install();
    testsupport::ConfigDirectory config;
    NSUserDefaults defaults{config.defaultsFile()};
    AppSettings settings{defaults};
};

// Every getter returns its built-in default even though the store is empty, and reading stores
// nothing back.
TEST_F(AppSettingsTest, AFreshDomainReadsTheDefaultsAndStoresNothing) {
    EXPECT_TRUE(settings.previewStageManagerGroups());
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_EQ(settings.lastLaunchAtLoginError(), std::nullopt);
    EXPECT_EQ(settings.hoverDelay(), 0.4);
    EXPECT_TRUE(settings.showMinimizedWindows());
    EXPECT_EQ(settings.thumbnailWidth(), 200);
    EXPECT_EQ(settings.thumbnailHeight(), 130);
    EXPECT_TRUE(settings.animationEnabled());
    EXPECT_FALSE(settings.showFullSizePreview());
    EXPECT_EQ(settings.fullSizeDelay(), 0.5);
    EXPECT_EQ(settings.previewVerticalGap(), 12);
    EXPECT_EQ(settings.panelTheme(), PanelTheme::system);
    EXPECT_EQ(settings.controlButtonStyle(), WindowControlButtonStyle::classic);
    // Raw readers see absent keys: no default is registered.
    EXPECT_EQ(defaults.objectForKey(Keys::hoverDelay), nullptr);
    EXPECT_EQ(defaults.objectForKey(Keys::showMinimizedWindows), nullptr);
}

// A stored value of the wrong kind, or a string naming no case, reads as the default and is
// left as it is.
TEST_F(AppSettingsTest, AValueOfTheWrongKindReadsAsTheDefaultAndStaysStored) {
    // readsDefault is true exactly when the getter yields its default; for the Boolean rows, whose
    // defaults are true, it returns the getter itself.
    struct Case {
        const char* name;
        std::string_view key;
        cf::TypeRef stored;
        std::function<bool()> readsDefault;
    };
    const Case cases[] = {
        {"a string for a Boolean", Keys::previewStageManagerGroups, cf::makeString("no"),
         [&] { return settings.previewStageManagerGroups(); }},
        {"a number other than 0 or 1 for a Boolean", Keys::animationEnabled, cf::makeNumber(2),
         [&] { return settings.animationEnabled(); }},
        {"a string for a number", Keys::hoverDelay, cf::makeString("1.5"),
         [&] { return settings.hoverDelay() == 0.4; }},
        {"a Boolean for a number", Keys::thumbnailWidth, cf::booleanTrue(),
         [&] { return settings.thumbnailWidth() == 200; }},
        {"an unknown theme", Keys::panelTheme, cf::makeString("sepia"),
         [&] { return settings.panelTheme() == PanelTheme::system; }},
        {"a theme in another case", Keys::panelTheme, cf::makeString("Dark"),
         [&] { return settings.panelTheme() == PanelTheme::system; }},
        {"a number for a theme", Keys::panelTheme, cf::makeNumber(2),
         [&] { return settings.panelTheme() == PanelTheme::system; }},
        {"trafficlight with a lower-case l", Keys::controlButtonStyle,
         cf::makeString("trafficlight"),
         [&] { return settings.controlButtonStyle() == WindowControlButtonStyle::classic; }},
    };
    // All cases share one store, so the three panelTheme rows each overwrite the previous one
    // before reading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setObject(c.key, c.stored);
        EXPECT_TRUE(c.readsDefault());
        // The read must not repair or rewrite the odd value: the stored object is still equal to
        // the one written.
        EXPECT_TRUE(cf::CFEqual(defaults.objectForKey(c.key), c.stored));
    }
}

// Negative gaps are accepted as written, and the enumerations are stored as their raw strings.
TEST_F(AppSettingsTest, WritesStoreTheirValueUnderTheirKeyAtOnce) {
    settings.setHoverDelay(1.0);
    settings.setShowMinimizedWindows(false);
    settings.setPreviewVerticalGap(-8);
    settings.setPanelTheme(PanelTheme::dark);
    settings.setControlButtonStyle(WindowControlButtonStyle::trafficLight);
    EXPECT_EQ(defaults.doubleForKey(Keys::hoverDelay), 1.0);
    EXPECT_EQ(raw(Keys::showMinimizedWindows), "false");
    EXPECT_EQ(settings.previewVerticalGap(), -8);
    EXPECT_EQ(defaults.stringForKey(Keys::panelTheme), "dark");
    EXPECT_EQ(defaults.stringForKey(Keys::controlButtonStyle), "trafficLight");
    EXPECT_EQ(settings.controlButtonStyle(), WindowControlButtonStyle::trafficLight);
    // A value written by anyone else is what the next read returns.
    defaults.setDouble(Keys::thumbnailWidth, 320);
    // The getter reads the store each time and keeps no cache, so a write made outside the model
    // is seen at once.
    EXPECT_EQ(settings.thumbnailWidth(), 320);
}

// Parsing is exact and case-sensitive: "trafficlight" and the empty string name no case.
TEST_F(AppSettingsTest, EnumerationsParseTheirRawStringsExactly) {
    EXPECT_EQ(AppSettings::panelThemeFromRaw("dark"), PanelTheme::dark);
    EXPECT_EQ(AppSettings::panelThemeFromRaw(""), std::nullopt);
    EXPECT_EQ(AppSettings::controlButtonStyleFromRaw("trafficLight"),
              WindowControlButtonStyle::trafficLight);
    EXPECT_EQ(AppSettings::controlButtonStyleFromRaw("trafficlight"), std::nullopt);
    // The lists run in declaration order; "classic" is a raw value of both enumerations.
    std::string themes, styles;
    for (auto theme : AppSettings::allPanelThemes)
        themes += std::string(AppSettings::rawValue(theme)) + " ";
    for (auto style : AppSettings::allControlButtonStyles) {
        styles += std::string(AppSettings::rawValue(style)) + " ";
    }
    EXPECT_EQ(themes, "system light dark classic ");
    EXPECT_EQ(styles, "classic trafficLight hidden ");
}

// Writing launchAtLogin applies it at once: a failed registration stores false, unregisters
// and keeps the error's text; a failed unregistration is ignored.
TEST_F(AppSettingsTest, WritingLaunchAtLoginAppliesIt) {
    // The error's description text is what lastLaunchAtLoginError keeps.
    const NSError denied{"SMAppServiceErrorDomain", 1, "Operation not permitted"};
    const NSError missing{"SMAppServiceErrorDomain", 3, "The item was not found"};
    // registerFails and unregisterFails are the failures injected into the fake. write is the
    // value set, and stored is the Boolean expected in the store. error is the expected text,
    // calls are the fake's calls in order, and registered is its final state.
    struct Case {
        const char* name;
        std::optional<NSError> registerFails, unregisterFails;
        bool write;
        bool stored;
        std::optional<std::string> error;
        std::vector<std::string> calls;
        bool registered;
    };
    const Case cases[] = {
        {"registration succeeds", {}, {}, true, true, {}, {"register"}, true},
        {"registration fails",
         denied,
         {},
         true,
         false,
         "Operation not permitted",
         {"register", "unregister"},
         false},
        {"registration and the unregistration after it fail",
         denied,
         missing,
         true,
         false,
         "Operation not permitted",
         {"register", "unregister"},
         false},
        {"writing false unregisters", {}, {}, false, false, {}, {"unregister"}, false},
        {"a failed unregistration is ignored",
         {},
         missing,
         false,
         false,
         {},
         {"unregister"},
         false},
    };
    // Each case gets a fresh world, so its calls list and registration start empty. The settings
    // model is shared, though: case four starts with case three's error still held and shows that
    // writing false clears it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World fresh;
        auto guard = fresh.install();
        fresh.loginItems().failRegister(c.registerFails);
        fresh.loginItems().failUnregister(c.unregisterFails);
        settings.setLaunchAtLogin(c.write);
        EXPECT_EQ(raw(Keys::launchAtLogin), c.stored ? "true" : "false");
        EXPECT_EQ(settings.lastLaunchAtLoginError(), c.error);
        EXPECT_EQ(fresh.loginItems().calls(), c.calls);
        EXPECT_EQ(fresh.loginItems().registered(), c.registered);
        // Removes this case's world before the next case installs its own.
        guard.uninstall();
    }
}

// A failed registration leaves error text; the next successful one must clear it and leave the
// item registered and the key true.
TEST_F(AppSettingsTest, ASuccessfulRegistrationClearsTheErrorOfAFailedOne) {
    world.loginItems().failRegister(
        NSError{"SMAppServiceErrorDomain", 1, "Operation not permitted"});
    settings.setLaunchAtLogin(true);
    ASSERT_TRUE(settings.lastLaunchAtLoginError());
    world.loginItems().failRegister(std::nullopt);
    settings.setLaunchAtLogin(true);
    EXPECT_EQ(settings.lastLaunchAtLoginError(), std::nullopt);
    EXPECT_TRUE(settings.launchAtLogin());
    EXPECT_TRUE(world.loginItems().registered());
}

TEST_F(AppSettingsTest, ResetWritesAllTwelveKeysAndUnregisters) {
    // The first write registers successfully; the second, with a failure injected, stores false,
    // unregisters and keeps the error, so the reset below starts from a non-default state.
    settings.setLaunchAtLogin(true);
    world.loginItems().failRegister(
        NSError{"SMAppServiceErrorDomain", 1, "Operation not permitted"});
    settings.setLaunchAtLogin(true);  // fails: stored false, error text kept
    settings.setThumbnailWidth(320);
    settings.setPanelTheme(PanelTheme::classic);
    ASSERT_TRUE(settings.lastLaunchAtLoginError());
    // Only calls made by the reset are compared, so the count before it is taken here.
    const auto callsBefore = world.loginItems().calls().size();

    settings.resetToDefaults();

    const auto yes = cf::booleanTrue(), no = cf::booleanFalse();
    // Twelve keys, one per setting. Numbers are stored as doubles (200.0, not 200), Booleans as
    // the Boolean objects, and the enumerations as their raw strings.
    const std::vector<std::pair<std::string_view, cf::TypeRef>> expected = {
        {Keys::previewStageManagerGroups, yes},
        {Keys::launchAtLogin, no},
        {Keys::hoverDelay, cf::makeNumber(0.4)},
        {Keys::showMinimizedWindows, yes},
        {Keys::thumbnailWidth, cf::makeNumber(200.0)},
        {Keys::thumbnailHeight, cf::makeNumber(130.0)},
        {Keys::animationEnabled, yes},
        {Keys::showFullSizePreview, no},
        {Keys::fullSizeDelay, cf::makeNumber(0.5)},
        {Keys::previewVerticalGap, cf::makeNumber(12.0)},
        {Keys::panelTheme, cf::makeString("system")},
        {Keys::controlButtonStyle, cf::makeString("classic")},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(std::string(key));
        // On a failure, the stored value's description is printed.
        EXPECT_TRUE(cf::CFEqual(defaults.objectForKey(key), value)) << raw(key);
    }
    EXPECT_EQ(settings.lastLaunchAtLoginError(), std::nullopt);
    const auto calls = world.loginItems().calls();
    // The reset makes exactly one login-item call, an unregistration, and clears the error.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + callsBefore, calls.end()),
              std::vector<std::string>{"unregister"});
    EXPECT_FALSE(world.loginItems().registered());
}

TEST_F(AppSettingsTest, ObserversHearOfEveryWriteAndOfTheErrorText) {
    std::vector<AppSettings::Property> heard;
    // The subscription object is kept alive in a local for the rest of the test, so every write
    // below is heard.
    auto subscription = settings.changes().subscribe(
        [&](const AppSettings::Property& property) { heard.push_back(property); });
    settings.setThumbnailHeight(90);
    settings.setPanelTheme(PanelTheme::light);
    world.loginItems().failRegister(NSError{"SMAppServiceErrorDomain", 1, "No"});
    settings.setLaunchAtLogin(true);
    using P = AppSettings::Property;
    // Each plain write is heard once. The failed registration is heard as launchAtLogin, error,
    // launchAtLogin, error, error in that order: two launchAtLogin changes and three error
    // changes.
    EXPECT_EQ(heard, (std::vector<P>{P::thumbnailHeight, P::panelTheme, P::launchAtLogin,
                                     P::lastLaunchAtLoginError, P::launchAtLogin,
                                     P::lastLaunchAtLoginError, P::lastLaunchAtLoginError}));
}

// A body that read a setting is told of the next write of that setting, and only of it.
TEST_F(AppSettingsTest, AReadSettingIsObservedUntilItsNextWrite) {
    // read touches one setting inside a tracking scope, unrelatedWrite changes another setting,
    // and write changes the one that was read. For the error text, applying false is the write.
    struct Case {
        const char* name;
        std::function<void()> read;
        std::function<void()> unrelatedWrite;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"number", [&] { (void)settings.thumbnailWidth(); },
         [&] { settings.setThumbnailHeight(90); }, [&] { settings.setThumbnailWidth(200); }},
        {"Boolean", [&] { (void)settings.animationEnabled(); },
         [&] { settings.setShowFullSizePreview(true); },
         [&] { settings.setAnimationEnabled(false); }},
        {"theme", [&] { (void)settings.panelTheme(); },
         [&] { settings.setControlButtonStyle(WindowControlButtonStyle::hidden); },
         [&] { settings.setPanelTheme(PanelTheme::dark); }},
        {"button style", [&] { (void)settings.controlButtonStyle(); },
         [&] { settings.setPanelTheme(PanelTheme::light); },
         [&] { settings.setControlButtonStyle(WindowControlButtonStyle::classic); }},
        {"error text", [&] { (void)settings.lastLaunchAtLoginError(); },
         [&] { settings.setHoverDelay(1); }, [&] { settings.applyLaunchAtLogin(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        // The handle is kept so the tracking stays alive through the writes below; the handler
        // only counts how often it fires.
        auto tracking = platform::observation::ObservationTracking::track(c.read, [&] { ++fired; });
        c.unrelatedWrite();
        EXPECT_EQ(fired, 0);
        c.write();
        EXPECT_EQ(fired, 1);
        // A tracking fires on the first change of what it read and then stops, so the second write
        // leaves the count at one.
        c.write();
        EXPECT_EQ(fired, 1) << "a tracking fires once; the next build tracks again";
    }
}

// The reopened store reads 2.0, so writes reach the file before a second store opens it.
TEST_F(AppSettingsTest, SettingsSurviveARestartAndACorruptFileLosesNothing) {
    settings.setHoverDelay(2.0);
    settings.setControlButtonStyle(WindowControlButtonStyle::hidden);
    {
        NSUserDefaults restarted(config.defaultsFile());
        AppSettings again(restarted);
        EXPECT_EQ(again.hoverDelay(), 2.0);
        EXPECT_EQ(again.controlButtonStyle(), WindowControlButtonStyle::hidden);
    }
    // Damage the file as a crash in another writer would.
    std::string text;
    {
        std::ifstream in(config.defaultsFile());
        std::stringstream buffer;
        buffer << in.rdbuf();
        // Only the first 20 characters are kept, which cuts the file off mid-way.
        text = buffer.str().substr(0, 20);
    }
    // trunc drops the old contents, so the file holds only the cut-off prefix.
    std::ofstream(config.defaultsFile(), std::ios::trunc) << text;
    NSUserDefaults damaged(config.defaultsFile());
    AppSettings afterCrash(damaged);
    // The damaged file yields no values, so reads fall back to the defaults.
    EXPECT_EQ(afterCrash.hoverDelay(), 0.4);
    std::ifstream aside(damaged.setAsideFile());
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), text) << "the damaged file is kept for the user, byte for byte";
}

}  // namespace
