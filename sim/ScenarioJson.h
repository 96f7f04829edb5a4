// The readers of a scenario file's values, shared by the scenario loader and the reader of its
// script: each one checks the type and range of one value and, on a fault, throws a Failure
// that names the value's JSON path ("$.script[3].rest.seconds"). Only the loader catches it.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace sim::scenariojson {

using nlohmann::json;

// Coordinates are clamped to this many points from the origin.
inline constexpr double kMaxCoordinate = 1e6;

struct Failure {
    std::string path;
    std::string message;
};

[[noreturn]] inline void fail(const std::string& path, const std::string& message) {
    throw Failure{path, message};
}

inline std::string at(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}

inline std::string at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

inline void allowOnly(const json& object, const std::string& path,
                      std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : object.items()) {
        if (std::ranges::find(keys, key) == keys.end()) fail(at(path, key), "unknown key");
    }
}

inline const json* find(const json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline bool readBool(const json& object, const std::string& path, std::string_view key,
                     bool fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(at(path, key), "expected true or false");
    return v->get<bool>();
}

inline std::string readString(const json& object, const std::string& path, std::string_view key) {
    const json* v = find(object, key);
    if (!v) fail(at(path, key), "missing");
    if (!v->is_string()) fail(at(path, key), "expected a string");
    return v->get<std::string>();
}

// Absent key: `fallback`; null: no value.
inline std::optional<std::string> readOptionalString(const json& object, const std::string& path,
                                                     std::string_view key,
                                                     std::optional<std::string> fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    if (v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(at(path, key), "expected a string or null");
    return v->get<std::string>();
}

// A finite number (the parser refuses numbers beyond a double, so NaN is the only other case).
inline double readNumber(const json& v, const std::string& path, const std::string& expected) {
    if (!v.is_number()) fail(path, expected);
    const double d = v.get<double>();
    if (!std::isfinite(d)) fail(path, expected);
    return d;
}

inline double clampCoordinate(double d) { return std::clamp(d, -kMaxCoordinate, kMaxCoordinate); }

// [x, y], each clamped to the coordinate range.
inline std::pair<double, double> readPoint(const json& v, const std::string& path) {
    const std::string expected = "expected [x, y]";
    if (!v.is_array() || v.size() != 2) fail(path, expected);
    return {clampCoordinate(readNumber(v[0], path, expected)),
            clampCoordinate(readNumber(v[1], path, expected))};
}

}  // namespace sim::scenariojson
