// The swarm over the whole application (Swarm.h): one seed per test, each on a machine of its
// own (the library's shared facade, the thumbnail generator and the settings model live in that
// machine's process context), so seeds run one after another in one process as well as alone.
// A failing seed prints its script.
//   VISTREL_SWARM_SEED=n     replays seed n alone and prints its script;
//   VISTREL_SWARM_SEEDS=N    runs seeds 1 to N (from VISTREL_SWARM_FIRST, default 1), one after
//                            another in this process;
//   VISTREL_SWARM_COVERAGE   prints what each seed checked;
//   VISTREL_SWARM_LOG        puts the library's log, the calls of long main-thread jobs and of
//                            busy stretches into the script, and echoes each line at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/swarm/Swarm.h"

namespace {

// The report of one seed: its faults and script; empty when it passed. With
// VISTREL_SWARM_COVERAGE set, a line of what it checked goes to the output too.
std::string seedReport(std::uint64_t seed) {
    const swarm::SeedResult result = swarm::runSeed(seed);
    if (std::getenv("VISTREL_SWARM_COVERAGE")) {
        const auto& c = result.coverage;
        std::printf("coverage seed=%llu quiet=%d store=%d panel=%d large=%d episode=%d\n",
                    static_cast<unsigned long long>(seed), c.quietMoments, c.storeComparisons,
                    c.panelComparisons, c.largePreviewComparisons, c.episodeShowed ? 1 : 0);
    }
    if (result.faults.empty()) return {};
    std::ostringstream report;
    report << "seed " << seed << " (replay: VISTREL_SWARM_SEED=" << seed << ")";
    if (result.runs > 1) report << ", run " << result.runs << " times";
    report << "\n";
    for (const auto& fault : result.faults) report << "  fault: " << fault << "\n";
    for (const auto& line : result.script) report << "  " << line << "\n";
    return report.str();
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

class SwarmSeed : public ::testing::TestWithParam<int> {};

TEST_P(SwarmSeed, TheApplicationKeepsItsPromisesThroughARandomLife) {
    const std::string report = seedReport(static_cast<std::uint64_t>(GetParam()));
    if (!report.empty()) ADD_FAILURE() << report;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SwarmSeed, ::testing::Range(1, 101));

TEST(SwarmReplay, TheSeedFromTheEnvironmentKeepsThePromises) {
    const char* seed = std::getenv("VISTREL_SWARM_SEED");
    if (!seed) GTEST_SKIP() << "set VISTREL_SWARM_SEED to replay a seed";
    const swarm::SeedResult result = swarm::runSeed(std::strtoull(seed, nullptr, 10));
    for (const auto& line : result.script) std::printf("%s\n", line.c_str());
    if (result.runs > 1) std::printf("(the last of %d runs)\n", result.runs);
    EXPECT_THAT(result.faults, ::testing::IsEmpty());
}

// Every seed in turn, each on its own machine in this process; a failing seed prints its report.
TEST(SwarmMany, EverySeedFromTheEnvironmentKeepsThePromises) {
    const std::uint64_t count = environmentNumber("VISTREL_SWARM_SEEDS", 0);
    if (count == 0) GTEST_SKIP() << "set VISTREL_SWARM_SEEDS to run that many seeds";
    const std::uint64_t first = environmentNumber("VISTREL_SWARM_FIRST", 1);
    std::vector<std::uint64_t> failed;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const std::string report = seedReport(seed);
        if (report.empty()) continue;
        std::fprintf(stderr, "%s", report.c_str());
        failed.push_back(seed);
    }
    std::printf("%llu seeds from %llu: %zu failed\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(first), failed.size());
    EXPECT_THAT(failed, ::testing::IsEmpty());
}

}  // namespace
