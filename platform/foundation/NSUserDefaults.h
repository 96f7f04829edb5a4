// The user's defaults: typed values (Booleans, numbers, strings and any other platform value)
// under string keys, persisted in a JSON file under the user's configuration directory
// ($XDG_CONFIG_HOME, else ~/.config) and read back at the next launch. Every write re-reads the
// file under an advisory lock, puts its one change on top of what it finds there (so processes
// sharing the file lose none of each other's keys) and replaces the file atomically (a temporary
// file, flushed and renamed over it). Only a regular file of at most 8 MiB, nested at most 256
// levels deep, is read; anything else at the file's place, or a file that cannot be read or
// parsed, gives empty defaults with one warning and is moved aside under another name, never
// overwritten; when it cannot be moved aside, writes stay in memory. Safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/Object.h"

namespace platform::foundation {

// The largest file read, and the deepest nesting of JSON arrays and objects in it (the top-level
// object is the first level). A larger or deeper file is corrupt; a write that would make one is
// refused.
inline constexpr std::size_t kMaximumDefaultsFileSize = std::size_t{8} << 20;
inline constexpr int kMaximumDefaultsNesting = 256;

class NSUserDefaults {
  public:
    // The application's own domain, in the file "vistrel2/defaults.json" of the configuration
    // directory, loaded at its first use in the process context.
    static NSUserDefaults& standardUserDefaults();
    // The configuration directory: $XDG_CONFIG_HOME when set to an absolute path, else
    // $HOME/.config, as they were when the process context was made (a machine installed);
    // empty when neither is known (the defaults then live in memory only).
    static std::filesystem::path configurationDirectory();

    // Defaults persisted in `file` (empty: memory only), loaded now.
    explicit NSUserDefaults(std::filesystem::path file);

    // The stored value, or null when the key is absent.
    platform::cf::TypeRef objectForKey(std::string_view key) const;
    // A Boolean, or a number (non-zero is true); false otherwise.
    bool boolForKey(std::string_view key) const;
    // A number (clamped as platform numbers convert), or a Boolean (1 or 0); 0 otherwise.
    double doubleForKey(std::string_view key) const;
    // A string; absent otherwise.
    std::optional<std::string> stringForKey(std::string_view key) const;

    // Stores `value` (null removes the key) and persists at once, over the other keys as the file
    // holds them now. Refused with a warning naming the key, changing neither the stored values
    // nor the file: a value that is not a Boolean, number, string, data, or an array or
    // string-keyed dictionary of those; a key or string that is not UTF-8; a value nested deeper
    // than the file may be; a write that would make the file larger than it may be.
    void setObject(std::string_view key, platform::cf::TypeRef value);
    void setBool(std::string_view key, bool value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void removeObjectForKey(std::string_view key);

    // Whether writes reach the file (false when it was unreadable and could not be set aside).
    bool persists() const;
    const std::filesystem::path& file() const { return file_; }
    // Where an unreadable file was moved; empty when none was.
    std::filesystem::path setAsideFile() const;

  private:
    void load();
    // The file's values as they are now; when the file is there but unusable it is set aside
    // (or, failing that, persisting stops) and nothing is answered.
    std::optional<std::map<std::string, platform::cf::TypeRef, std::less<>>> readFileLocked();
    void setAsideLocked(const std::string& reason);

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, platform::cf::TypeRef, std::less<>> values_;  // guarded by mutex_
    bool persists_ = true;                                              // guarded by mutex_
    std::filesystem::path setAside_;                                    // guarded by mutex_
};

// The values as stored in the file, for tests of the format: JSON text of `values` (leaving out
// entries that cannot be stored), and back (nothing for text that is not a defaults file or nests
// deeper than kMaximumDefaultsNesting).
std::string encodeDefaults(const std::map<std::string, platform::cf::TypeRef, std::less<>>& values);
std::optional<std::map<std::string, platform::cf::TypeRef, std::less<>>> decodeDefaults(
    std::string_view text);

}  // namespace platform::foundation
