#include "platform/foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/cf/CF.h"
#include "platform/os/OSLog.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::foundation {

namespace cf = platform::cf;
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Values = std::map<std::string, cf::TypeRef, std::less<>>;

namespace {

const platform::os::OSLog& log() {
    static const platform::os::OSLog handle = platform::os::os_log_create("vistrel2", "defaults");
    return handle;
}

void warn(const std::string& line) {
    platform::os::os_log_with_type(log(), platform::os::OSLogType::error, line);
}

// Whether `text` is well-formed UTF-8 (no stray continuation bytes, overlong forms, surrogates or
// code points past U+10FFFF): the JSON writer cannot write anything else.
bool isUTF8(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The text as a log line may show it: each byte that is not part of a UTF-8 character is
// written as \xNN.
std::string printable(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length =
        static_cast<std::int32_t>(std::min(text.size(), static_cast<std::size_t>(INT32_MAX)));
    std::string out;
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        for (std::int32_t k = start; k < i; ++k) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", bytes[k]);
            out += escaped;
        }
    }
    return out;
}

// Plain JSON holds Booleans, strings, arrays and finite numbers; the other values are objects
// with one tagged member, so that an integer stays an integer and 1.0 stays a double. `levels`
// is how many JSON arrays and objects the value may still open, so that nothing is written that
// the next launch would refuse as nested too deep.
std::optional<Json> encodeValue(const cf::TypeRef& value, int levels) {
    if (auto b = cf::cast<cf::Boolean>(value)) return Json(b->value());
    if (auto s = cf::cast<cf::String>(value)) {
        if (!isUTF8(s->value())) return std::nullopt;
        return Json(s->value());
    }
    if (auto n = cf::cast<cf::Number>(value)) {
        switch (n->kind()) {
            case cf::Number::Kind::signedInteger:
                return Json(n->int64Value());
            case cf::Number::Kind::unsignedInteger:
                return Json(n->uint64Value());
            case cf::Number::Kind::floatingPoint: {
                if (levels < 1) return std::nullopt;
                const double d = n->doubleValue();
                if (std::isfinite(d)) return Json::object({{"$double", d}});
                return Json::object(
                    {{"$double", std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf")}});
            }
        }
    }
    if (auto a = cf::cast<cf::Array>(value)) {
        if (levels < 1) return std::nullopt;
        Json out = Json::array();
        for (const auto& entry : a->values()) {
            auto encoded = encodeValue(entry, levels - 1);
            if (!encoded) return std::nullopt;
            out.push_back(std::move(*encoded));
        }
        return out;
    }
    if (auto d = cf::cast<cf::Dictionary>(value)) {
        if (levels < 2) return std::nullopt;
        Json out = Json::object();
        for (const auto& [key, entry] : d->entries()) {
            auto name = cf::cast<cf::String>(key);
            if (!name || !isUTF8(name->value())) return std::nullopt;
            auto encoded = encodeValue(entry, levels - 2);
            if (!encoded) return std::nullopt;
            out[name->value()] = std::move(*encoded);
        }
        return Json::object({{"$dictionary", std::move(out)}});
    }
    if (auto data = cf::cast<cf::Data>(value)) {
        if (levels < 1) return std::nullopt;
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t byte : data->bytes()) {
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0xf];
        }
        return Json::object({{"$data", hex}});
    }
    return std::nullopt;
}

// What a value stored under a top-level key may open: the file's object is the first level.
constexpr int kValueLevels = kMaximumDefaultsNesting - 1;

cf::TypeRef decodeValue(const Json& json);

cf::TypeRef decodeHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return nullptr;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return nullptr;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return cf::makeData(std::move(bytes));
}

cf::TypeRef decodeTagged(const Json& json) {
    if (json.size() != 1) return nullptr;
    const auto first = json.begin();
    const std::string& tag = first.key();
    const Json& body = first.value();
    if (tag == "$double") {
        if (body.is_number()) return cf::makeNumber(body.get<double>());
        if (!body.is_string()) return nullptr;
        const auto text = body.get<std::string>();
        if (text == "nan") return cf::makeNumber(std::nan(""));
        if (text == "inf") return cf::makeNumber(HUGE_VAL);
        if (text == "-inf") return cf::makeNumber(-HUGE_VAL);
        return nullptr;
    }
    if (tag == "$dictionary" && body.is_object()) {
        std::vector<std::pair<std::string, cf::TypeRef>> entries;
        for (const auto& [key, entry] : body.items()) {
            auto decoded = decodeValue(entry);
            if (!decoded) return nullptr;
            entries.emplace_back(key, std::move(decoded));
        }
        return cf::makeDictionary(std::move(entries));
    }
    if (tag == "$data" && body.is_string()) return decodeHex(body.get<std::string>());
    return nullptr;
}

// Null for anything that is not a value this file format writes.
cf::TypeRef decodeValue(const Json& json) {
    if (json.is_boolean()) return cf::makeBoolean(json.get<bool>());
    if (json.is_string()) return cf::makeString(json.get<std::string>());
    if (json.is_number_unsigned()) return cf::makeNumber(json.get<std::uint64_t>());
    if (json.is_number_integer()) return cf::makeNumber(json.get<std::int64_t>());
    if (json.is_number_float()) return cf::makeNumber(json.get<double>());
    if (json.is_array()) {
        std::vector<cf::TypeRef> entries;
        for (const auto& entry : json) {
            auto decoded = decodeValue(entry);
            if (!decoded) return nullptr;
            entries.push_back(std::move(decoded));
        }
        return cf::makeArray(std::move(entries));
    }
    if (json.is_object()) return decodeTagged(json);
    return nullptr;
}

// Whether no point of `text` lies inside more than `limit` JSON arrays and objects (brackets in
// strings do not count). Looked at before parsing, so that no deeper file is ever built or
// walked: the decoder recurses once a level. Brackets past a stray closing one may be
// miscounted, but the parser stops at that one.
bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The file's values, or why its text holds none.
std::expected<Values, std::string> decodeFile(std::string_view text) {
    if (!nestsWithin(text, kMaximumDefaultsNesting)) {
        return std::unexpected("it nests deeper than " + std::to_string(kMaximumDefaultsNesting) +
                               " levels");
    }
    Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::unexpected("it is not valid JSON");
    if (!json.is_object()) return std::unexpected("it holds no defaults of a known form");
    Values values;
    for (const auto& [key, entry] : json.items()) {
        auto decoded = decodeValue(entry);
        if (!decoded) return std::unexpected("it holds no defaults of a known form");
        values.emplace(key, std::move(decoded));
    }
    return values;
}

// What lies at the place of the file.
struct Found {
    enum class Kind { absent, text, unusable };
    Kind kind = Kind::absent;
    std::string text;    // the file's bytes, when `text`
    std::string reason;  // why it cannot be read, when `unusable`
};

Found unusable(std::string reason) { return {Found::Kind::unusable, {}, std::move(reason)}; }

Found failedWith(int error) {
    if (error == ENOENT) return {};
    return unusable(std::generic_category().message(error));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads the file when it is a regular file of at most kMaximumDefaultsFileSize bytes. Anything
// else at its place is looked at and never read, and a device or a pipe never opened (a link to
// /dev/zero reads forever, a pipe blocks the open): opening without blocking and checking what
// was opened covers a swap between the look and the open.
Found readDefaultsFile(const fs::path& file) {
    static const std::string kNotRegular = "it is not a regular file";
    static const std::string kTooLarge =
        "it is larger than " + std::to_string(kMaximumDefaultsFileSize >> 20) + " MiB";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return failedWith(errno);
    if (!S_ISREG(info.st_mode)) return unusable(kNotRegular);
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return failedWith(errno);
    if (::fstat(fd.get(), &info) != 0) return failedWith(errno);
    if (!S_ISREG(info.st_mode)) return unusable(kNotRegular);
    if (static_cast<std::uintmax_t>(info.st_size) > kMaximumDefaultsFileSize) {
        return unusable(kTooLarge);
    }
    Found found{Found::Kind::text, {}, {}};
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failedWith(errno);
        if (n == 0) return found;
        found.text.append(buffer, static_cast<std::size_t>(n));
        if (found.text.size() > kMaximumDefaultsFileSize) return unusable(kTooLarge);
    }
}

// An exclusive advisory lock that every instance, in any process, takes around its read of the
// file and the rename of its new version. The file is replaced at every write, so a lock on it
// would guard a file that is gone; the lock is on its folder, which stays. Without the folder
// nothing is locked (there is then no file to share).
class FolderLock {
  public:
    explicit FolderLock(const fs::path& file)
        : fd_(::open(file.has_parent_path() ? file.parent_path().c_str() : ".",
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_.get() < 0) return;
        while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

  private:
    FileDescriptor fd_;  // closing it releases the lock
};

// The first free name beside `file` for a copy set aside: "<name>.corrupt", then ".corrupt-2"...
// A link there counts as taken even when it leads nowhere.
fs::path setAsideName(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += n == 1 ? ".corrupt" : ".corrupt-" + std::to_string(n);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(candidate, error);
        if (status.type() == fs::file_type::not_found) return candidate;
        if (n > 1000) return {};
    }
}

// Writes `text` to a temporary file beside `file`, flushes it to the disk and renames it over
// `file`, so that a reader (or a crash) sees the old file or the new one, never a mix.
bool writeAtomically(const fs::path& file, const std::string& text) {
    fs::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool flushed = written == text.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!flushed || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void applyChange(Values& values, std::string_view key, cf::TypeRef value) {
    if (value) {
        values.insert_or_assign(std::string(key), std::move(value));
    } else {
        values.erase(std::string(key));
    }
}

}  // namespace

std::string encodeDefaults(const Values& values) {
    Json out = Json::object();
    for (const auto& [key, value] : values) {
        if (!isUTF8(key)) continue;
        if (auto encoded = encodeValue(value, kValueLevels)) out[key] = std::move(*encoded);
    }
    return out.dump(2) + "\n";
}

std::optional<Values> decodeDefaults(std::string_view text) {
    auto decoded = decodeFile(text);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

fs::path NSUserDefaults::configurationDirectory() {
    return platform::runtime::currentContext().configurationDirectory();
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static constinit const platform::runtime::ContextSlot<NSUserDefaults> slot{[] {
        const fs::path directory = configurationDirectory();
        return std::make_shared<NSUserDefaults>(
            directory.empty() ? fs::path() : directory / "vistrel2" / "defaults.json");
    }};
    return slot.get();
}

NSUserDefaults::NSUserDefaults(fs::path file) : file_(std::move(file)) { load(); }

void NSUserDefaults::load() {
    std::lock_guard lock(mutex_);
    if (file_.empty()) {
        persists_ = false;
        return;
    }
    const FolderLock folder(file_);
    if (auto found = readFileLocked()) values_ = std::move(*found);
}

std::optional<Values> NSUserDefaults::readFileLocked() {
    Found found = readDefaultsFile(file_);
    if (found.kind == Found::Kind::absent) return Values{};  // a first launch
    std::string reason = std::move(found.reason);
    if (found.kind == Found::Kind::text) {
        auto decoded = decodeFile(found.text);
        if (decoded) return std::move(*decoded);
        reason = std::move(decoded.error());
    }
    setAsideLocked(reason);
    return std::nullopt;
}

// Keeps what the unusable file holds for the user to recover, under another name.
void NSUserDefaults::setAsideLocked(const std::string& reason) {
    const std::string what =
        "The user defaults in " + file_.string() + " cannot be read (" + reason + ")";
    const fs::path aside = setAsideName(file_);
    if (!aside.empty() && std::rename(file_.c_str(), aside.c_str()) == 0) {
        setAside_ = aside;
        warn(what + "; they were moved to " + aside.string() + " and the defaults are used.");
    } else {
        persists_ = false;
        warn(what + " or moved aside; the defaults are used and changes are not saved.");
    }
}

cf::TypeRef NSUserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : it->second;
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (auto b = cf::cast<cf::Boolean>(it->second)) return b->value();
    if (auto n = cf::cast<cf::Number>(it->second)) return n->boolValue();
    return false;
}

double NSUserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto n = cf::cast<cf::Number>(it->second)) return n->doubleValue();
    if (auto b = cf::cast<cf::Boolean>(it->second)) return b->value() ? 1 : 0;
    return 0;
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto s = cf::cast<cf::String>(it->second)) return s->value();
    return std::nullopt;
}

void NSUserDefaults::setObject(std::string_view key, cf::TypeRef value) {
    if (!isUTF8(key) || (value && !encodeValue(value, kValueLevels))) {
        warn("A value that the user defaults cannot store was not written for " + printable(key) +
             ".");
        return;
    }
    std::lock_guard lock(mutex_);
    if (!persists_) {
        applyChange(values_, key, std::move(value));
        return;
    }
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    const FolderLock folder(file_);
    // Another process may have written since: its keys stay as they are now, this one on top.
    // A file found unusable here is set aside, and the values known in memory go in its place.
    Values values = readFileLocked().value_or(values_);
    applyChange(values, key, std::move(value));
    if (persists_) {
        const std::string text = encodeDefaults(values);
        if (text.size() > kMaximumDefaultsFileSize) {
            warn("The user defaults would grow larger than " +
                 std::to_string(kMaximumDefaultsFileSize >> 20) + " MiB; " + std::string(key) +
                 " was not written.");
            return;
        }
        if (!writeAtomically(file_, text)) {
            warn("The user defaults cannot be written to " + file_.string() + ".");
        }
    }
    values_ = std::move(values);
}

void NSUserDefaults::setBool(std::string_view key, bool value) {
    setObject(key, cf::makeBoolean(value));
}
void NSUserDefaults::setDouble(std::string_view key, double value) {
    setObject(key, cf::makeNumber(value));
}
void NSUserDefaults::setString(std::string_view key, std::string_view value) {
    setObject(key, cf::makeString(value));
}
void NSUserDefaults::removeObjectForKey(std::string_view key) { setObject(key, nullptr); }

bool NSUserDefaults::persists() const {
    std::lock_guard lock(mutex_);
    return persists_;
}

fs::path NSUserDefaults::setAsideFile() const {
    std::lock_guard lock(mutex_);
    return setAside_;
}

}  // namespace platform::foundation
