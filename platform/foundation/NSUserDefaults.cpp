#include "platform/foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/cf/CF.h"
#include "platform/os/OSLog.h"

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

// Plain JSON holds Booleans, strings, arrays and finite numbers; the other values are objects
// with one tagged member, so that an integer stays an integer and 1.0 stays a double.
std::optional<Json> encodeValue(const cf::TypeRef& value) {
    if (auto b = cf::cast<cf::Boolean>(value)) return Json(b->value());
    if (auto s = cf::cast<cf::String>(value)) return Json(s->value());
    if (auto n = cf::cast<cf::Number>(value)) {
        switch (n->kind()) {
            case cf::Number::Kind::signedInteger:
                return Json(n->int64Value());
            case cf::Number::Kind::unsignedInteger:
                return Json(n->uint64Value());
            case cf::Number::Kind::floatingPoint: {
                const double d = n->doubleValue();
                if (std::isfinite(d)) return Json::object({{"$double", d}});
                return Json::object(
                    {{"$double", std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf")}});
            }
        }
    }
    if (auto a = cf::cast<cf::Array>(value)) {
        Json out = Json::array();
        for (const auto& entry : a->values()) {
            auto encoded = encodeValue(entry);
            if (!encoded) return std::nullopt;
            out.push_back(std::move(*encoded));
        }
        return out;
    }
    if (auto d = cf::cast<cf::Dictionary>(value)) {
        Json out = Json::object();
        for (const auto& [key, entry] : d->entries()) {
            auto name = cf::cast<cf::String>(key);
            auto encoded = encodeValue(entry);
            if (!name || !encoded) return std::nullopt;
            out[name->value()] = std::move(*encoded);
        }
        return Json::object({{"$dictionary", std::move(out)}});
    }
    if (auto data = cf::cast<cf::Data>(value)) {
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

// The first free name beside `file` for a copy set aside: "<name>.corrupt", then ".corrupt-2"...
fs::path setAsideName(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += n == 1 ? ".corrupt" : ".corrupt-" + std::to_string(n);
        std::error_code error;
        if (!fs::exists(candidate, error) && !error) return candidate;
        if (n > 1000) return {};
    }
}

// Writes `text` to a temporary file beside `file`, flushes it to the disk and renames it over
// `file`, so that a reader (or a crash) sees the old file or the new one, never a mix.
bool writeAtomically(const fs::path& file, const std::string& text) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    fs::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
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

}  // namespace

std::string encodeDefaults(const Values& values) {
    Json out = Json::object();
    for (const auto& [key, value] : values) {
        if (auto encoded = encodeValue(value)) out[key] = std::move(*encoded);
    }
    return out.dump(2) + "\n";
}

std::optional<Values> decodeDefaults(std::string_view text) {
    Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    Values values;
    for (const auto& [key, entry] : json.items()) {
        auto decoded = decodeValue(entry);
        if (!decoded) return std::nullopt;
        values.emplace(key, std::move(decoded));
    }
    return values;
}

fs::path NSUserDefaults::configurationDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return fs::path(home) / ".config";
    }
    return {};
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults* shared = [] {
        const fs::path directory = configurationDirectory();
        return new NSUserDefaults(directory.empty() ? fs::path()
                                                    : directory / "vistrel2" / "defaults.json");
    }();
    return *shared;
}

NSUserDefaults::NSUserDefaults(fs::path file) : file_(std::move(file)) { load(); }

void NSUserDefaults::load() {
    std::lock_guard lock(mutex_);
    if (file_.empty()) {
        persists_ = false;
        return;
    }
    std::error_code error;
    if (!fs::exists(file_, error) && !error) return;  // a first launch
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    std::optional<Values> decoded;
    if (in && !in.bad()) decoded = decodeDefaults(text.str());
    if (decoded) {
        values_ = std::move(*decoded);
        return;
    }
    // Keep what the unreadable file holds for the user to recover; start from the defaults.
    const fs::path aside = setAsideName(file_);
    if (!aside.empty() && std::rename(file_.c_str(), aside.c_str()) == 0) {
        setAside_ = aside;
        warn("The user defaults in " + file_.string() + " cannot be read; they were moved to " +
             aside.string() + " and the defaults are used.");
    } else {
        persists_ = false;
        warn("The user defaults in " + file_.string() +
             " cannot be read or moved aside; the defaults are used and changes are not saved.");
    }
}

void NSUserDefaults::saveLocked() {
    if (!persists_) return;
    if (!writeAtomically(file_, encodeDefaults(values_))) {
        warn("The user defaults cannot be written to " + file_.string() + ".");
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
    if (value && !encodeValue(value)) {
        warn("A value that the user defaults cannot store was not written for " + std::string(key) +
             ".");
        return;
    }
    std::lock_guard lock(mutex_);
    if (value) {
        values_.insert_or_assign(std::string(key), std::move(value));
    } else {
        values_.erase(std::string(key));
    }
    saveLocked();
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
