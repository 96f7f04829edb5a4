// A temporary configuration directory for the user defaults, so that the demo never reads or
// writes the person's own: while the object lives, XDG_CONFIG_HOME points into a fresh directory
// of the temporary folder; at the end it points where it pointed before and the directory is
// removed. Without a temporary folder to make it in, there is no object and nothing was changed.
// The tests' own configuration directories (tests/support/ConfigDirectory.h) are made by it too.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace demo {

class TemporaryConfiguration {
  public:
    // The directory made, its name `prefix` and a unique ending, with XDG_CONFIG_HOME pointing at
    // it; or why it could not be made.
    static std::expected<std::unique_ptr<TemporaryConfiguration>, std::string> create(
        std::string_view prefix = "vistrel-demo") {
        std::error_code error;
        const auto folder = std::filesystem::temp_directory_path(error);
        if (error) return std::unexpected("no temporary folder (TMPDIR): " + error.message());
        std::string pattern = (folder / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            return std::unexpected("cannot make a configuration directory in " + folder.string() +
                                   ": " + std::strerror(errno));
        }
        return std::unique_ptr<TemporaryConfiguration>(new TemporaryConfiguration(pattern));
    }

    ~TemporaryConfiguration() {
        if (previous_) {
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryConfiguration(const TemporaryConfiguration&) = delete;
    TemporaryConfiguration& operator=(const TemporaryConfiguration&) = delete;

    // The directory itself.
    const std::filesystem::path& path() const { return path_; }

    // Points XDG_CONFIG_HOME at a fresh, empty folder `name` inside the directory, so that
    // what one part of the demo stored is not what the next one reads; false when it cannot be
    // made (XDG_CONFIG_HOME then points at the directory itself, never elsewhere).
    bool freshFolder(const std::string& name) {
        const auto folder = path_ / name;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        const bool made = std::filesystem::create_directory(folder, error) && !error;
        ::setenv("XDG_CONFIG_HOME", (made ? folder : path_).c_str(), 1);
        return made;
    }

  private:
    explicit TemporaryConfiguration(std::filesystem::path path) : path_(std::move(path)) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }

    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace demo
