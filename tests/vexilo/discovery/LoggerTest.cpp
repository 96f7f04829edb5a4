/*
 * Checks the logger's two outputs and its timing helpers, with a fixed clock and a recording log
 * sink installed around each test. Logging stays off unless a test turns it on. When it is on and
 * a handler is set, the handler gets the raw level, message and details, and the unified log gets
 * nothing. Without a handler, each call writes one timestamped sink record. measure and
 * measureAsync run their block once and warn only when it took strictly longer than the threshold
 * in milliseconds. Allocation counting checks that switched-off calls and handler calls allocate
 * nothing in the logger.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/OSLog.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Sleep.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FixedClock.h"
#include "vexilo/discovery/Logger.h"

using platform::os::OSLogType;
using vexilo::Logger;

namespace {

struct HandlerCall {
    Logger::Level level;
    std::string message;
    std::optional<std::string> details;
};

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::runtime::installClock(clock_);
        platform::os::installLogSink(sink_);
    }
    // TearDown also turns logging off and clears the handler, so no test inherits another's logger
    // settings.
    void TearDown() override {
        Logger::setEnabled(false);
        Logger::setHandler({});
        platform::os::installLogSink(nullptr);
        platform::runtime::installClock(nullptr);
    }
    void installRecordingHandler() {
        Logger::setHandler([this](Logger::Level level, std::string_view message,
                                  std::optional<std::string_view> details) {
            // The views are copied into owned strings, so a recorded call does not depend on how
            // long the logger keeps that text alive.
            calls_.push_back(
                {level, std::string(message),
                 details ? std::optional<std::string>(std::string(*details)) : std::nullopt});
        });
    }

    std::shared_ptr<testsupport::FixedClock> clock_ =
        std::make_shared<testsupport::FixedClock>(testsupport::may1st2024Noon());
    std::shared_ptr<platform::os::RecordingLogSink> sink_ =
        std::make_shared<platform::os::RecordingLogSink>();
    std::vector<HandlerCall> calls_;
};

// Logging is never switched on here. The first call has a handler and the second has none, and
// neither reaches any output.
TEST_F(LoggerTest, SwitchOffReachesNeitherHandlerNorUnifiedLog) {
    installRecordingHandler();
    Logger::log(Logger::Level::error, "x", "k=1");
    Logger::setHandler({});
    Logger::log(Logger::Level::error, "x", "k=1");
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(sink_->records().empty());
}

// The handler takes the place of the unified log. It gets the message and details exactly as
// passed, with no time or level prefix, and absent details stay absent.
TEST_F(LoggerTest, HandlerReceivesRawArgumentsAndUnifiedLogNothing) {
    Logger::setEnabled(true);
    installRecordingHandler();
    Logger::log(Logger::Level::warning, "x");
    Logger::info("y", "pid=4");
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].level, Logger::Level::warning);
    EXPECT_EQ(calls_[0].message, "x");
    EXPECT_EQ(calls_[0].details, std::nullopt);
    EXPECT_EQ(calls_[1].level, Logger::Level::info);
    EXPECT_EQ(calls_[1].details, std::optional<std::string>("pid=4"));
    EXPECT_TRUE(sink_->records().empty());
}

// Without a handler, each line is the time, the level word, the message, then " | " and the
// details. Absent details drop the separator, while empty details keep it. warning maps to the
// default log type.
TEST_F(LoggerTest, UnifiedLogLineCarriesTimeLevelMessageAndDetails) {
    Logger::setEnabled(true);
    struct Case {
        const char* name;
        Logger::Level level;
        std::optional<std::string_view> details;
        const char* line;
        OSLogType type;
    } cases[] = {
        {"debug with details", Logger::Level::debug, "k=1",
         "[2024-05-01T12:00:00Z] [DEBUG] a | k=1", OSLogType::debug},
        {"info without details", Logger::Level::info, std::nullopt,
         "[2024-05-01T12:00:00Z] [INFO] a", OSLogType::info},
        {"warning, empty details", Logger::Level::warning, "", "[2024-05-01T12:00:00Z] [WARN] a | ",
         OSLogType::default_},
        {"error", Logger::Level::error, "windowID=7",
         "[2024-05-01T12:00:00Z] [ERROR] a | windowID=7", OSLogType::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink_->clear();
        Logger::log(c.level, "a", c.details);
        const auto records = sink_->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].line, c.line);
        EXPECT_EQ(records[0].type, c.type);
        EXPECT_EQ(records[0].subsystem, "com.vexilo");
        EXPECT_EQ(records[0].category, "Vexilo");
    }
}

// Percent signs and braces are written as given, not read as format directives.
TEST_F(LoggerTest, FormatCharactersInTextsArriveVerbatim) {
    Logger::setEnabled(true);
    Logger::log(Logger::Level::info, "title 100% {public} %@ %s", "title=%{public}@");
    const auto records = sink_->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].line,
              "[2024-05-01T12:00:00Z] [INFO] title 100% {public} %@ %s | title=%{public}@");
}

// Advancing the clock 61.9 s moves the stamp by 1 min 1 s: the fraction is dropped, not rounded
// up.
TEST_F(LoggerTest, TimeStampHasWholeSecondsInUtc) {
    Logger::setEnabled(true);
    clock_->advance(std::chrono::milliseconds(61'900));
    Logger::log(Logger::Level::info, "a");
    ASSERT_EQ(sink_->records().size(), 1u);
    EXPECT_EQ(sink_->records()[0].line, "[2024-05-01T12:01:01Z] [INFO] a");
}

// Matching is exact and case-sensitive, so WARNING, Error, debug and the empty string give
// nothing. A level is expected to hash like its raw word, WARN for warning.
TEST(LoggerLevel, ParsesOnlyTheFourWordsExactly) {
    struct Case {
        const char* raw;
        std::optional<Logger::Level> level;
    } cases[] = {
        {"DEBUG", Logger::Level::debug},  {"INFO", Logger::Level::info},
        {"WARN", Logger::Level::warning}, {"ERROR", Logger::Level::error},
        {"WARNING", std::nullopt},        {"Error", std::nullopt},
        {"debug", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Logger::levelFromRawValue(c.raw), c.level);
    }
    EXPECT_EQ(std::hash<Logger::Level>{}(Logger::Level::warning),
              std::hash<std::string_view>{}("WARN"));
}

// With logging off, the block runs once and its 42 comes back, though a full second passed on the
// clock.
TEST_F(LoggerTest, MeasureWithSwitchOffRunsBlockOnceAndLogsNothing) {
    installRecordingHandler();
    int runs = 0;
    const int result = Logger::measure("scan", std::nullopt, 0.0, [&] {
        ++runs;
        clock_->advance(std::chrono::seconds(1));
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(calls_.empty());
}

// Exactly 10 ms against a 10 ms threshold logs nothing. 12.34 ms logs one warning showing one
// decimal, 12.3ms, with the details passed through.
TEST_F(LoggerTest, MeasureWarnsOnlyWhenStrictlyOverThreshold) {
    Logger::setEnabled(true);
    installRecordingHandler();
    Logger::measure("scan", std::nullopt, 10.0,
                    [&] { clock_->advance(std::chrono::milliseconds(10)); });
    EXPECT_TRUE(calls_.empty());
    Logger::measure("scan", "pid=3", 10.0,
                    [&] { clock_->advance(std::chrono::microseconds(12'340)); });
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].level, Logger::Level::warning);
    EXPECT_EQ(calls_[0].message, "scan took 12.3ms");
    EXPECT_EQ(calls_[0].details, std::optional<std::string>("pid=3"));
}

TEST_F(LoggerTest, CallWithSwitchOffAllocatesNothing) {
    installRecordingHandler();
    const std::string details = "pid=412, windowID=88";
    testsupport::AllocationScope scope;
    // Logging is off and the details string was built before the scope opened, so any count here
    // would come from these 100 calls.
    for (int i = 0; i < 100; ++i) Logger::log(Logger::Level::debug, "window destroyed", details);
    EXPECT_EQ(scope.count(), 0u);
}

TEST_F(LoggerTest, CallWithHandlerFormatsAndAllocatesNothingInTheLogger) {
    Logger::setEnabled(true);
    std::size_t seen = 0;
    // The handler only sums message lengths, so any allocation counted in the scope would come
    // from the logger itself.
    Logger::setHandler([&seen](Logger::Level, std::string_view message,
                               std::optional<std::string_view>) { seen += message.size(); });
    const std::string details = "pid=412";
    testsupport::AllocationScope scope;
    Logger::log(Logger::Level::debug, "window destroyed", details);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(seen, std::string_view("window destroyed").size());
}

platform::runtime::Task<void> idleFor(platform::runtime::Duration pause) {
    co_await platform::runtime::sleep(pause);
}

// The asynchronous timing helper, on virtual time: its block sleeps, so the caller suspends.
class LoggerMeasureAsyncTest : public ::testing::Test {
  protected:
    // Resets the logger before the members go, since the handler captures this.
    ~LoggerMeasureAsyncTest() override {
        Logger::setEnabled(false);
        Logger::setHandler({});
    }

    platform::runtime::DeterministicRuntime runtime;  // first: outlives everything below
    std::vector<std::string> lines;                   // "message | details" of each handler call
};

// The switch is read at two moments: before the block, to decide whether to time it, and after it,
// to decide whether to write the line. The two cases that flip it mid-block show either change
// suppresses the line. Advancing half the duration shows the task suspended with nothing logged.
// Advancing the full duration again is more than enough to finish it.
TEST_F(LoggerMeasureAsyncTest, TestsTheSwitchBeforeTheBlockAndWritesTheLineAfterIt) {
    using namespace std::chrono_literals;
    namespace rt = platform::runtime;
    struct Case {
        const char* name;
        bool enabledBefore;
        bool enabledInBlock;
        rt::Duration takes;
        double threshold;
        std::vector<std::string> lines;
    } cases[] = {
        {"switch off: nothing measured", false, false, 20ms, 0.0, {}},
        {"over the threshold", true, true, 12'340us, 10.0, {"scan took 12.3ms | pid=3"}},
        {"exactly the threshold", true, true, 10ms, 10.0, {}},
        {"switched on during the block: not measured", false, true, 20ms, 0.0, {}},
        {"switched off during the block: not written", true, false, 20ms, 0.0, {}},
    };
    Logger::setHandler([this](Logger::Level level, std::string_view message,
                              std::optional<std::string_view> details) {
        EXPECT_EQ(level, Logger::Level::warning);
        // A "-" marks absent details, so each line shows whether details were given.
        lines.push_back(std::string(message) + " | " + std::string(details.value_or("-")));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        Logger::setEnabled(c.enabledBefore);
        int runs = 0;
        auto handle = rt::spawn(
            Logger::measureAsync("scan", "pid=3", c.threshold, [&c, &runs]() -> rt::Task<int> {
                ++runs;
                co_await rt::sleep(c.takes / 2);
                Logger::setEnabled(c.enabledInBlock);
                co_await rt::sleep(c.takes - c.takes / 2);
                co_return 42;
            }));
        runtime.advance(c.takes / 2);
        EXPECT_FALSE(handle.isFinished()) << "suspended while the block runs";
        EXPECT_TRUE(lines.empty());
        runtime.advance(c.takes);
        EXPECT_EQ(handle.result(), 42);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(lines, c.lines);
    }
    // A block without a value, made by a callable that owns what the task needs.
    lines.clear();
    Logger::setEnabled(true);
    runtime.runBlocking([]() -> rt::Task<void> {
        // The callable owns its pause through a shared_ptr and returns a Task<void>. Its 1 ms
        // exceeds the zero threshold, so one line is written with no details.
        auto block = [pause = std::make_shared<rt::Duration>(1ms)] { return idleFor(*pause); };
        co_await Logger::measureAsync("idle", std::nullopt, 0.0, std::move(block));
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"idle took 1.0ms | -"}));
}

}  // namespace
