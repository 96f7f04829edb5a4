// Turns the library's logging on for a test and keeps each line as "message | details", so a
// test can assert on what the library logged; the destructor turns logging off again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexilo/discovery/Logger.h"

namespace testsupport {

class LogRecorder {
  public:
    LogRecorder() {
        vexilo::Logger::setEnabled(true);
        vexilo::Logger::setHandler([this](vexilo::Logger::Level, std::string_view message,
                                          std::optional<std::string_view> details) {
            lines.push_back(std::string(message) + " | " + std::string(details.value_or("")));
        });
    }
    ~LogRecorder() {
        vexilo::Logger::setHandler({});
        vexilo::Logger::setEnabled(false);
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> lines;
};

}  // namespace testsupport
