// A configuration directory of the test's own: a fresh temporary directory that
// XDG_CONFIG_HOME points at while the object lives, removed with everything in it at the end.
// Tests run in parallel processes, so none may share the user's real one.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace testsupport {

class ConfigDirectory {
  public:
    ConfigDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistrel-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~ConfigDirectory() {
        if (previous_) {
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ConfigDirectory(const ConfigDirectory&) = delete;
    ConfigDirectory& operator=(const ConfigDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the standard user defaults live inside it.
    std::filesystem::path defaultsFile() const { return path_ / "vistrel2" / "defaults.json"; }

  private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace testsupport
