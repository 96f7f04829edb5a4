// The desktop fixture with the library's log captured as "LEVEL message" lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/Logger.h"

namespace testsupport {

class LoggedDesktopFixture : public DesktopFixture {
  protected:
    LoggedDesktopFixture() {
        vexilo::Logger::setEnabled(true);
        vexilo::Logger::setHandler([this](vexilo::Logger::Level level, std::string_view message,
                                          std::optional<std::string_view> details) {
            std::string line =
                std::string(vexilo::Logger::rawValue(level)) + " " + std::string(message);
            if (details) line += " [" + std::string(*details) + "]";
            lines.push_back(std::move(line));
        });
    }
    ~LoggedDesktopFixture() override {
        vexilo::Logger::setHandler({});
        vexilo::Logger::setEnabled(false);
    }

    // The lines logged since the last call.
    std::vector<std::string> takeLines() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
};

}  // namespace testsupport
