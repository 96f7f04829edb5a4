// Turns the library's logging on while it lives and keeps what it logged, so that a test can
// assert on it: each record as an entry (level, message, details) and as one line in the one
// format of the tests, "INFO message [details]" ("INFO message" without details). Logging is off
// again at the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexilo/discovery/Logger.h"

namespace testsupport {

struct LogEntry {
    vexilo::Logger::Level level = vexilo::Logger::Level::debug;
    std::string message;
    std::optional<std::string> details;
};

// The one line format: "LEVEL message [details]".
inline std::string logLine(const LogEntry& entry) {
    std::string line = std::string(vexilo::Logger::rawValue(entry.level)) + " " + entry.message;
    if (entry.details) line += " [" + *entry.details + "]";
    return line;
}

class LogCapture {
  public:
    LogCapture() {
        vexilo::Logger::setEnabled(true);
        vexilo::Logger::setHandler([this](vexilo::Logger::Level level, std::string_view message,
                                          std::optional<std::string_view> details) {
            LogEntry entry{level, std::string(message),
                           details ? std::optional<std::string>(*details) : std::nullopt};
            lines.push_back(logLine(entry));
            entries.push_back(std::move(entry));
        });
    }
    ~LogCapture() {
        vexilo::Logger::setHandler({});
        vexilo::Logger::setEnabled(false);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void clear() {
        entries.clear();
        lines.clear();
    }
    // The lines logged since the last call (or clear()), and a fresh start.
    std::vector<std::string> takeLines() {
        entries.clear();
        return std::exchange(lines, {});
    }
    // The lines of the records whose message starts with `prefix`.
    std::vector<std::string> linesStartingWith(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : entries) {
            if (entry.message.starts_with(prefix)) found.push_back(logLine(entry));
        }
        return found;
    }

    // The same records, in order, as entries and as lines.
    std::vector<LogEntry> entries;
    std::vector<std::string> lines;
};

}  // namespace testsupport
