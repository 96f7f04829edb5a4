/*
 * Sends each line from os_log_with_type to the sink that installLogSink last put in the slot, and
 * drops the line when the slot is empty. RecordingLogSink copies each line, with its handle's
 * subsystem and category, into a list that records() and clear() use under one mutex.
 */
#include "platform/os/OSLog.h"

#include "platform/cf/BackendSlot.h"

namespace platform::os {

namespace {
// Replaced whole; readers take their own reference so a concurrent replacement is safe.
constinit cf::BackendSlot<LogSink> sinkSlot;
}  // namespace

OSLog os_log_create(std::string_view subsystem, std::string_view category) {
    return OSLog{std::string(subsystem), std::string(category)};
}

void os_log_with_type(const OSLog& log, OSLogType type, std::string_view line) {
    if (auto sink = sinkSlot.installed()) sink->write(log, type, line);
}

void installLogSink(std::shared_ptr<LogSink> sink) { sinkSlot.install(std::move(sink)); }

void RecordingLogSink::write(const OSLog& log, OSLogType type, std::string_view line) {
    std::lock_guard lock(mutex_);
    // The text is copied because the caller's view does not have to outlive the call.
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
