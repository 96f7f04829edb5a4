// A configuration directory of the test's own: a fresh temporary directory that
// XDG_CONFIG_HOME points at while the object lives, removed with everything in it at the end.
// Tests run in parallel processes, so none may share the user's real one. It is the demo's
// temporary configuration; a test without a temporary folder to make it in stops at once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "demo/TemporaryConfiguration.h"

namespace testsupport {

class ConfigDirectory {
  public:
    ConfigDirectory() {
        auto made = demo::TemporaryConfiguration::create("vistrel-config");
        if (!made) {
            std::fprintf(stderr, "ConfigDirectory: %s\n", made.error().c_str());
            std::abort();
        }
        directory_ = std::move(*made);
    }
    ConfigDirectory(const ConfigDirectory&) = delete;
    ConfigDirectory& operator=(const ConfigDirectory&) = delete;

    const std::filesystem::path& path() const { return directory_->path(); }
    // Where the standard user defaults live inside it.
    std::filesystem::path defaultsFile() const { return path() / "vistrel2" / "defaults.json"; }

  private:
    std::unique_ptr<demo::TemporaryConfiguration> directory_;
};

}  // namespace testsupport
