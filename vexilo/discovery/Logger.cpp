/*
 * Keeps the logger's per-context state, an enabled switch and an optional replaceable handler. A
 * write goes to the handler when one is set. Otherwise it goes to the unified system log as a line
 * with an ISO 8601 timestamp, a level tag and optional details. Elapsed-time reports become
 * warnings only past their threshold.
 */
#include "vexilo/discovery/Logger.h"

#include <atomic>

#include "platform/foundation/ISO8601DateFormatter.h"
#include "platform/os/OSLog.h"
#include "platform/runtime/ProcessContext.h"

namespace vexilo {

namespace {

// The logger's switch and its handler, in the process context. The handler is replaced whole
// by the setter; each call takes its own reference, so a concurrent replacement never frees the
// handler under a running call.
struct LoggerState {
    std::atomic<bool> enabled{false};
    std::atomic<std::shared_ptr<const Logger::Handler>> handler;
};

constinit const platform::runtime::ContextSlot<LoggerState> stateSlot{
    [] { return std::make_shared<LoggerState>(); }};

std::atomic<std::shared_ptr<const Logger::Handler>>& handlerSlot() {
    return stateSlot.get().handler;
}

const platform::os::OSLog& unifiedLog() {
    // A function-local static, so the log object is made once per process, not once per context
    // like the switch and handler.
    static const platform::os::OSLog log = platform::os::os_log_create("com.vexilo", "Vexilo");
    return log;
}

platform::os::OSLogType logType(Logger::Level level) {
    switch (level) {
        case Logger::Level::debug:
            return platform::os::OSLogType::debug;
        case Logger::Level::info:
            return platform::os::OSLogType::info;
        case Logger::Level::warning:
            // The unified log has no warning type, so warnings use the default type.
            return platform::os::OSLogType::default_;
        case Logger::Level::error:
            return platform::os::OSLogType::error;
    }
    return platform::os::OSLogType::default_;
}

}  // namespace

std::string_view Logger::rawValue(Level level) {
    switch (level) {
        case Level::debug:
            return "DEBUG";
        case Level::info:
            return "INFO";
        case Level::warning:
            return "WARN";
        case Level::error:
            return "ERROR";
    }
    return "DEBUG";
}

std::optional<Logger::Level> Logger::levelFromRawValue(std::string_view raw) {
    for (Level level : {Level::debug, Level::info, Level::warning, Level::error}) {
        // Linear search over the four levels; matching is exact and case-sensitive, so "warn" or
        // "WARNING" give absent.
        if (rawValue(level) == raw) return level;
    }
    return std::nullopt;
}

bool Logger::isEnabled() { return stateSlot.get().enabled.load(std::memory_order_relaxed); }
void Logger::setEnabled(bool enabled) {
    stateSlot.get().enabled.store(enabled, std::memory_order_relaxed);
}

bool Logger::hasHandler() { return handlerSlot().load() != nullptr; }

void Logger::setHandler(Handler handler) {
    if (handler) {
        // An empty handler is stored as null, so hasHandler and write treat it as absent instead
        // of calling an empty function.
        handlerSlot().store(std::make_shared<const Handler>(std::move(handler)));
    } else {
        handlerSlot().store(nullptr);
    }
}

void Logger::write(Level level, std::string_view message, std::optional<std::string_view> details) {
    // A set handler takes over completely: nothing goes to the unified log while one is installed.
    if (auto handler = handlerSlot().load()) {
        (*handler)(level, message, details);
        return;
    }
    platform::os::os_log_with_type(unifiedLog(), logType(level),
                                   formatLine(level, message, details));
}

std::string Logger::formatLine(Level level, std::string_view message,
                               std::optional<std::string_view> details) {
    std::string line;
    // Reserves 32 bytes for brackets, timestamp and level tag, plus the message, plus the details
    // with their 3-byte separator.
    line.reserve(32 + message.size() + (details ? details->size() + 3 : 0));
    line += '[';
    line += platform::foundation::ISO8601DateFormatter().stringFromDate(
        platform::runtime::currentDate());
    line += "] [";
    line += rawValue(level);
    line += "] ";
    line += message;
    if (details) {
        line += " | ";
        line += *details;
    }
    return line;
}

void Logger::reportElapsed(std::string_view label, std::optional<std::string_view> details,
                           double thresholdMilliseconds, platform::runtime::Instant start) {
    const std::chrono::duration<double, std::milli> elapsed = platform::runtime::now() - start;
    // The negated comparison means a NaN threshold never logs, and an elapsed time equal to the
    // threshold does not log either.
    if (!(elapsed.count() > thresholdMilliseconds)) return;
    char number[64];
    // One decimal place: 123.456 ms becomes "Load took 123.5ms".
    std::snprintf(number, sizeof number, "%.1f", elapsed.count());
    std::string message(label);
    message += " took ";
    message += number;
    message += "ms";
    log(Level::warning, message, details);
}

}  // namespace vexilo
