// Stand-in for the unified log: a log handle names a subsystem and a category, and each line
// reaches the installed sink as data (subsystem, category, type, text), never as a format.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// The unified log's message types, with the platform's numeric values.
enum class OSLogType : unsigned char {
    default_ = 0x00,
    info = 0x01,
    debug = 0x02,
    error = 0x10,
    fault = 0x11,
};

struct OSLog {
    std::string subsystem;
    std::string category;
};

OSLog os_log_create(std::string_view subsystem, std::string_view category);

// Writes one line as a single public argument: the text is neither redacted nor interpreted.
void os_log_with_type(const OSLog& log, OSLogType type, std::string_view line);

// Where the unified log's lines go. With no sink installed they are dropped, as lines nobody
// streams are on the real machine.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const OSLog& log, OSLogType type, std::string_view line) = 0;
};

void installLogSink(std::shared_ptr<LogSink> sink);  // nullptr removes the sink

struct LogRecord {
    std::string subsystem;
    std::string category;
    OSLogType type;
    std::string line;
};

// A sink that keeps every line, for tests and the demo; safe to write from any thread.
class RecordingLogSink : public LogSink {
public:
    void write(const OSLog& log, OSLogType type, std::string_view line) override;
    std::vector<LogRecord> records() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;  // guarded by mutex_
};

}  // namespace platform::os
