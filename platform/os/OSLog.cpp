#include "platform/os/OSLog.h"

#include "platform/cf/BackendSlot.h"

namespace platform::os {

namespace {
// Replaced whole; readers take their own reference so a concurrent replacement is safe.
constinit cf::BackendSlot<LogSink> sinkSlot;
}  // namespace

const char* toString(OSLogType type) {
    switch (type) {
        case OSLogType::default_: return "default";
        case OSLogType::info: return "info";
        case OSLogType::debug: return "debug";
        case OSLogType::error: return "error";
        case OSLogType::fault: return "fault";
    }
    return "default";
}

OSLog os_log_create(std::string_view subsystem, std::string_view category) {
    return OSLog{std::string(subsystem), std::string(category)};
}

void os_log_with_type(const OSLog& log, OSLogType type, std::string_view line) {
    if (auto sink = sinkSlot.installed()) sink->write(log, type, line);
}

void installLogSink(std::shared_ptr<LogSink> sink) { sinkSlot.install(std::move(sink)); }

void RecordingLogSink::write(const OSLog& log, OSLogType type, std::string_view line) {
    std::lock_guard lock(mutex_);
    records_.push_back(LogRecord{log.subsystem, log.category, type, std::string(line)});
}

std::vector<LogRecord> RecordingLogSink::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void RecordingLogSink::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace platform::os
