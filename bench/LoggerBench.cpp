// The cost of one library log call: with logging off (one flag test), with a handler installed
// (no formatting), and with the unified log as the destination (the line is formatted).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/os/OSLog.h"
#include "vexilo/discovery/Logger.h"

namespace {

using vexilo::Logger;

void BM_LogSwitchedOff(benchmark::State& state) {
    Logger::setEnabled(false);
    for (auto _ : state) Logger::log(Logger::Level::debug, "window destroyed", "pid=412, windowID=88");
}
BENCHMARK(BM_LogSwitchedOff);

void BM_LogToHandler(benchmark::State& state) {
    Logger::setEnabled(true);
    std::size_t total = 0;
    Logger::setHandler([&total](Logger::Level, std::string_view message, std::optional<std::string_view>) {
        total += message.size();
    });
    for (auto _ : state) Logger::log(Logger::Level::debug, "window destroyed", "pid=412, windowID=88");
    benchmark::DoNotOptimize(total);
    Logger::setHandler({});
    Logger::setEnabled(false);
}
BENCHMARK(BM_LogToHandler);

class NullSink : public platform::os::LogSink {
public:
    void write(const platform::os::OSLog&, platform::os::OSLogType, std::string_view line) override {
        benchmark::DoNotOptimize(line.data());
    }
};

void BM_LogToUnifiedLog(benchmark::State& state) {
    platform::os::installLogSink(std::make_shared<NullSink>());
    Logger::setEnabled(true);
    for (auto _ : state) Logger::log(Logger::Level::debug, "window destroyed", "pid=412, windowID=88");
    Logger::setEnabled(false);
    platform::os::installLogSink(nullptr);
}
BENCHMARK(BM_LogToUnifiedLog);

}  // namespace

BENCHMARK_MAIN();
