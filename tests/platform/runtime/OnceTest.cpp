/*
 * Checks Once with two kinds of attempt, one returning bool and one returning std::expected. A
 * failed attempt leaves the Once open for another call. The first success is final, and later
 * calls report success without running the attempt again. An attempt that calls its own Once dies
 * with a message containing "re-entered".
 */
#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "platform/runtime/Once.h"

namespace platform::runtime {
namespace {

TEST(Once, FailedAttemptIsRetriedAndASuccessIsFinal) {
    Once once;
    int attempts = 0;
    const bool outcomes[] = {false, false, true};
    // Each call reads the next outcome and counts itself, so attempts records exactly how many
    // times Once ran the lambda.
    auto attempt = [&] { return outcomes[attempts++]; };
    EXPECT_FALSE(once.call(attempt));
    EXPECT_FALSE(once.isDone());
    EXPECT_FALSE(once.call(attempt));
    EXPECT_TRUE(once.call(attempt));
    EXPECT_TRUE(once.call(attempt));
    EXPECT_EQ(attempts, 3) << "no attempt after the success";
    EXPECT_TRUE(once.isDone());
}

TEST(Once, ExpectedAttemptPassesItsErrorOnAndLaterSucceeds) {
    Once once;
    bool fail = true;
    auto attempt = [&]() -> std::expected<void, std::string> {
        if (fail) return std::unexpected(std::string("not yet"));
        return {};
    };
    const auto first = once.call(attempt);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), "not yet");
    fail = false;
    EXPECT_TRUE(once.call(attempt).has_value());
    fail = true;
    EXPECT_TRUE(once.call(attempt).has_value()) << "done for good";
}

TEST(OnceDeathTest, AttemptThatCallsItsOwnOnceAborts) {
    Once once;
    EXPECT_DEATH(once.call([&] { return once.call([] { return true; }); }), "re-entered");
}

}  // namespace
}  // namespace platform::runtime
