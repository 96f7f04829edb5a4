#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/os/OSLog.h"
#include "tests/support/ConfigDirectory.h"

namespace {

namespace cf = platform::cf;
namespace fs = std::filesystem;
using platform::foundation::NSUserDefaults;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class NSUserDefaultsTest : public ::testing::Test {
  protected:
    NSUserDefaultsTest() { platform::os::installLogSink(log); }
    ~NSUserDefaultsTest() override { platform::os::installLogSink(nullptr); }

    std::size_t warnings() const { return log->records().size(); }

    testsupport::ConfigDirectory config;
    fs::path file = config.path() / "domain" / "defaults.json";
    std::shared_ptr<platform::os::RecordingLogSink> log =
        std::make_shared<platform::os::RecordingLogSink>();
};

TEST_F(NSUserDefaultsTest, TypedValuesSurviveARestart) {
    {
        NSUserDefaults defaults(file);
        defaults.setBool("flag", true);
        defaults.setDouble("delay", 0.4);
        defaults.setDouble("whole", 200.0);
        defaults.setDouble("nan", std::nan(""));
        defaults.setDouble("negativeInfinity", -HUGE_VAL);
        defaults.setObject("count", cf::makeNumber(std::int64_t{-7}));
        defaults.setString("theme", "dark");
        defaults.setObject("list", cf::makeArray({cf::makeNumber(1), cf::makeString("two")}));
        defaults.setObject("table",
                           cf::makeDictionary(std::vector<std::pair<std::string, cf::TypeRef>>{
                               {"inner", cf::booleanFalse()}}));
        defaults.setObject("bytes", cf::makeData(std::vector<std::uint8_t>{0, 255, 7}));
    }
    NSUserDefaults reopened(file);
    EXPECT_TRUE(reopened.boolForKey("flag"));
    EXPECT_EQ(reopened.doubleForKey("delay"), 0.4);
    auto whole = cf::cast<cf::Number>(reopened.objectForKey("whole"));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isFloatType()) << "a double stays a double, 200.0 included";
    EXPECT_TRUE(std::isnan(reopened.doubleForKey("nan")));
    EXPECT_EQ(reopened.doubleForKey("negativeInfinity"), -HUGE_VAL);
    auto count = cf::cast<cf::Number>(reopened.objectForKey("count"));
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->isFloatType());
    EXPECT_EQ(count->int64Value(), -7);
    EXPECT_EQ(reopened.stringForKey("theme"), "dark");
    EXPECT_TRUE(cf::CFEqual(reopened.objectForKey("list"),
                            cf::makeArray({cf::makeNumber(1), cf::makeString("two")})));
    auto table = cf::cast<cf::Dictionary>(reopened.objectForKey("table"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(cf::CFEqual(table->value("inner"), cf::booleanFalse()));
    EXPECT_TRUE(cf::CFEqual(reopened.objectForKey("bytes"),
                            cf::makeData(std::vector<std::uint8_t>{0, 255, 7})));
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(NSUserDefaultsTest, TypedReadsOfAbsentAndOtherKinds) {
    NSUserDefaults defaults(file);
    defaults.setString("text", "0.5");
    defaults.setBool("flag", true);
    defaults.setObject("one", cf::makeNumber(1));
    EXPECT_EQ(defaults.objectForKey("absent"), nullptr);
    EXPECT_EQ(defaults.doubleForKey("absent"), 0);
    EXPECT_FALSE(defaults.boolForKey("absent"));
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
    EXPECT_EQ(defaults.doubleForKey("text"), 0) << "a string is no number";
    EXPECT_EQ(defaults.doubleForKey("flag"), 1);
    EXPECT_TRUE(defaults.boolForKey("one"));
    EXPECT_EQ(defaults.stringForKey("one"), std::nullopt);
    defaults.removeObjectForKey("text");
    EXPECT_EQ(defaults.objectForKey("text"), nullptr);
    EXPECT_EQ(NSUserDefaults(file).objectForKey("text"), nullptr) << "the removal is persisted";
}

TEST_F(NSUserDefaultsTest, AValueItCannotStoreIsRefusedAndChangesNothing) {
    NSUserDefaults defaults(file);
    defaults.setDouble("delay", 0.4);
    const platform::cg::CGPoint point{1, 2};
    defaults.setObject("delay",
                       platform::ax::AXValueCreate(platform::ax::kAXValueCGPointType, &point));
    EXPECT_EQ(defaults.doubleForKey("delay"), 0.4);
    EXPECT_EQ(NSUserDefaults(file).doubleForKey("delay"), 0.4);
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(NSUserDefaultsTest, EachWriteLeavesOneCompleteFileAndNoTemporaryOne) {
    NSUserDefaults defaults(file);
    for (int i = 0; i < 5; ++i) defaults.setDouble("n" + std::to_string(i), i);
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path(), file);
    }
    EXPECT_EQ(entries, 1u);
    auto decoded = platform::foundation::decodeDefaults(readFile(file));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 5u);
}

// A file that cannot be parsed, or holds a value of no known form, is moved aside whole, never
// overwritten, with one warning; later writes go to a new file.
TEST_F(NSUserDefaultsTest, ACorruptFileIsKeptAsideAndTheDefaultsAreUsed) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"truncated JSON", "{\"hoverDelay\": 0.4, \"theme\": \"da"},
        {"not an object", "[1, 2, 3]"},
        {"an unknown tagged value", "{\"hoverDelay\": {\"$mystery\": 1}}"},
        {"a null value", "{\"hoverDelay\": null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        log->clear();
        writeFile(file, c.text);
        NSUserDefaults defaults(file);
        EXPECT_EQ(defaults.objectForKey("hoverDelay"), nullptr);
        EXPECT_EQ(warnings(), 1u);
        const fs::path aside = defaults.setAsideFile();
        EXPECT_EQ(aside, fs::path(file.string() + ".corrupt"));
        EXPECT_EQ(readFile(aside), c.text);
        EXPECT_FALSE(fs::exists(file));
        defaults.setDouble("hoverDelay", 1.0);
        EXPECT_EQ(NSUserDefaults(file).doubleForKey("hoverDelay"), 1.0);
        EXPECT_EQ(readFile(aside), c.text) << "the copy set aside is left alone";
    }
}

TEST_F(NSUserDefaultsTest, ASecondCorruptFileDoesNotReplaceTheFirstCopy) {
    writeFile(file, "first");
    NSUserDefaults first(file);
    writeFile(file, "second");
    NSUserDefaults second(file);
    EXPECT_EQ(readFile(file.string() + ".corrupt"), "first");
    EXPECT_EQ(readFile(second.setAsideFile()), "second");
    EXPECT_NE(second.setAsideFile(), first.setAsideFile());
}

TEST_F(NSUserDefaultsTest, StandardDefaultsLiveUnderTheConfigurationDirectory) {
    EXPECT_EQ(NSUserDefaults::configurationDirectory(), config.path());
    NSUserDefaults::standardUserDefaults().setBool("launchAtLogin", false);
    EXPECT_TRUE(fs::exists(config.defaultsFile()));
    EXPECT_TRUE(cf::CFEqual(NSUserDefaults(config.defaultsFile()).objectForKey("launchAtLogin"),
                            cf::booleanFalse()));
}

}  // namespace
