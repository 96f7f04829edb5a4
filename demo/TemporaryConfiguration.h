// A temporary configuration directory for the user defaults, so that a demo step never reads
// or writes the user's own: XDG_CONFIG_HOME points at a fresh directory while the object lives,
// and the directory is removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace demo {

class TemporaryConfiguration {
  public:
    TemporaryConfiguration() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistrel-demo-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        }
    }
    ~TemporaryConfiguration() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TemporaryConfiguration(const TemporaryConfiguration&) = delete;
    TemporaryConfiguration& operator=(const TemporaryConfiguration&) = delete;

  private:
    std::filesystem::path path_;
};

}  // namespace demo
