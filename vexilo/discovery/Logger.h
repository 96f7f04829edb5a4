// The window library's one diagnostic channel. Logging is off until the library-wide switch is
// turned on from outside; a line then goes to the installed handler or, without one, to the
// unified log under "com.vexilo" / "Vexilo". Off, a call costs one flag test.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Task.h"

namespace vexilo {

class Logger {
  public:
    enum class Level { debug, info, warning, error };

    // The level word ("DEBUG", "INFO", "WARN", "ERROR").
    static std::string_view rawValue(Level level);
    // The level of one of the four words exactly as written; any other text gives none.
    static std::optional<Level> levelFromRawValue(std::string_view raw);

    // Receives the level, the message and the details unchanged, on the logging thread.
    using Handler = std::function<void(Level, std::string_view message,
                                       std::optional<std::string_view> details)>;

    static bool isEnabled();
    static void setEnabled(bool enabled);
    static bool hasHandler();
    static void setHandler(Handler handler);  // an empty function removes the handler

    // Inline, so that with the switch off a call is the flag test alone: nothing is measured,
    // formatted or copied.
    static void log(Level level, std::string_view message,
                    std::optional<std::string_view> details = std::nullopt) {
        if (!isEnabled()) return;
        write(level, message, details);
    }
    static void debug(std::string_view message,
                      std::optional<std::string_view> details = std::nullopt) {
        log(Level::debug, message, details);
    }
    static void info(std::string_view message,
                     std::optional<std::string_view> details = std::nullopt) {
        log(Level::info, message, details);
    }
    static void warning(std::string_view message,
                        std::optional<std::string_view> details = std::nullopt) {
        log(Level::warning, message, details);
    }
    static void error(std::string_view message,
                      std::optional<std::string_view> details = std::nullopt) {
        log(Level::error, message, details);
    }

    // Runs `block` and returns its result; with logging on, a run longer than the threshold is
    // reported as a warning "<label> took <ms>ms".
    template <class Block>
    static auto measure(std::string_view label, std::optional<std::string_view> details,
                        double thresholdMilliseconds, Block&& block)
        -> std::invoke_result_t<Block&>;

    // The same around an asynchronous block: `block()` makes the task that is awaited, and the
    // caller suspends while it runs. The switch is tested once, before the block runs; the line
    // is written after it finished, through log(), which tests the switch again. The texts are
    // taken by value: they must outlive the suspension. Pass a lambda with captures as a named
    // local: g++ 12 destroys such a temporary twice inside a co_await expression.
    template <class Block>
    static auto measureAsync(std::string label, std::optional<std::string> details,
                             double thresholdMilliseconds, Block block)
        -> platform::runtime::Task<typename std::invoke_result_t<Block&>::value_type>;

    // Builds the line written to the unified log: "[time] [LEVEL] message[ | details]".
    static std::string formatLine(Level level, std::string_view message,
                                  std::optional<std::string_view> details);

    // The elapsed-time report of the timing helpers, when it is due.
    static void reportElapsed(std::string_view label, std::optional<std::string_view> details,
                              double thresholdMilliseconds, platform::runtime::Instant start);

  private:
    // A line while logging is on: to the handler, else to the unified log.
    static void write(Level level, std::string_view message,
                      std::optional<std::string_view> details);
};

template <class Block>
auto Logger::measure(std::string_view label, std::optional<std::string_view> details,
                     double thresholdMilliseconds, Block&& block) -> std::invoke_result_t<Block&> {
    if (!isEnabled()) return block();
    const auto start = platform::runtime::now();
    if constexpr (std::is_void_v<std::invoke_result_t<Block&>>) {
        block();
        reportElapsed(label, details, thresholdMilliseconds, start);
    } else {
        auto result = block();
        reportElapsed(label, details, thresholdMilliseconds, start);
        return result;
    }
}

template <class Block>
auto Logger::measureAsync(std::string label, std::optional<std::string> details,
                          double thresholdMilliseconds, Block block)
    -> platform::runtime::Task<typename std::invoke_result_t<Block&>::value_type> {
    using T = typename std::invoke_result_t<Block&>::value_type;
    const bool enabled = isEnabled();
    if (!enabled) {
        if constexpr (std::is_void_v<T>) {
            co_await block();
            co_return;
        } else {
            co_return co_await block();
        }
    }
    const auto start = platform::runtime::now();
    const std::optional<std::string_view> detailsView =
        details ? std::optional<std::string_view>(*details) : std::nullopt;
    if constexpr (std::is_void_v<T>) {
        co_await block();
        reportElapsed(label, detailsView, thresholdMilliseconds, start);
    } else {
        auto result = co_await block();
        reportElapsed(label, detailsView, thresholdMilliseconds, start);
        co_return result;
    }
}

}  // namespace vexilo

template <>
struct std::hash<vexilo::Logger::Level> {
    std::size_t operator()(vexilo::Logger::Level level) const noexcept {
        return std::hash<std::string_view>{}(vexilo::Logger::rawValue(level));
    }
};
