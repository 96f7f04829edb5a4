#include "sim/ScenarioLoader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "platform/cf/Number.h"

namespace sim {

namespace {

using nlohmann::json;

constexpr double kMaxCoordinate = 1e6;
constexpr double kMaxLatencyMs = 3'600'000.0;

// Thrown inside the loader only, caught by loadScenario.
struct Failure {
    std::string path;
    std::string message;
};

[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw Failure{path, message};
}

std::string at(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}

std::string at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

void allowOnly(const json& object, const std::string& path,
               std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : object.items()) {
        if (std::ranges::find(keys, key) == keys.end()) fail(at(path, key), "unknown key");
    }
}

const json* find(const json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool readBool(const json& object, const std::string& path, std::string_view key, bool fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(at(path, key), "expected true or false");
    return v->get<bool>();
}

std::string readString(const json& object, const std::string& path, std::string_view key) {
    const json* v = find(object, key);
    if (!v) fail(at(path, key), "missing");
    if (!v->is_string()) fail(at(path, key), "expected a string");
    return v->get<std::string>();
}

// Absent key: `fallback`; null: no value.
std::optional<std::string> readOptionalString(const json& object, const std::string& path,
                                              std::string_view key,
                                              std::optional<std::string> fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    if (v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(at(path, key), "expected a string or null");
    return v->get<std::string>();
}

double readNumber(const json& v, const std::string& path, const std::string& expected) {
    if (!v.is_number()) fail(path, expected);
    const double d = v.get<double>();
    if (std::isnan(d)) fail(path, expected);
    return d;
}

double clampCoordinate(double d) { return std::clamp(d, -kMaxCoordinate, kMaxCoordinate); }

// [x, y] or [w, h]; sizes must not be negative.
std::pair<double, double> readPair(const json& object, const std::string& path,
                                   std::string_view key, bool isSize,
                                   std::pair<double, double> fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    const std::string p = at(path, key);
    const std::string expected = isSize ? "expected [w, h]" : "expected [x, y]";
    if (!v->is_array() || v->size() != 2) fail(p, expected);
    double a = readNumber((*v)[0], p, expected);
    double b = readNumber((*v)[1], p, expected);
    if (isSize) {
        if (a < 0 || b < 0) fail(p, "expected [w, h] with w, h >= 0");
        return {std::min(a, kMaxCoordinate), std::min(b, kMaxCoordinate)};
    }
    return {clampCoordinate(a), clampCoordinate(b)};
}

std::optional<CGRect> readRect(const json& object, const std::string& path, std::string_view key) {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string p = at(path, key);
    const std::string expected = "expected [x, y, w, h]";
    if (!v->is_array() || v->size() != 4) fail(p, expected);
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) n[i] = readNumber((*v)[i], p, expected);
    if (n[2] < 0 || n[3] < 0) fail(p, "expected [x, y, w, h] with w, h >= 0");
    return platform::cg::CGRectMake(clampCoordinate(n[0]), clampCoordinate(n[1]),
                                    std::min(n[2], kMaxCoordinate), std::min(n[3], kMaxCoordinate));
}

// The number as T when it is a whole number in T's range.
template <class T>
std::optional<T> exactWhole(const json& v) {
    namespace detail = platform::cf::detail;
    if (v.is_number_unsigned()) return detail::exactFromUInt64<T>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return detail::exactFromInt64<T>(v.get<std::int64_t>());
    if (v.is_number_float()) return detail::exactFromDouble<T>(v.get<double>());
    return std::nullopt;
}

// A whole number in [1, max]; anything else is an error, never a silently changed id.
template <class T>
std::optional<T> readId(const json& object, const std::string& path, std::string_view key,
                        const std::string& what) {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string expected = "expected " + what + " (a whole number from 1 to " +
                                 std::to_string(std::numeric_limits<T>::max()) + ")";
    std::optional<T> id = exactWhole<T>(*v);
    if (!id || *id < 1) fail(at(path, key), expected);
    return id;
}

// A whole number in T's range (a window layer or level).
template <class T>
T readInteger(const json& object, const std::string& path, std::string_view key, T fallback) {
    const json* v = find(object, key);
    if (!v) return fallback;
    const std::string expected = "expected a whole number from " +
                                 std::to_string(std::numeric_limits<T>::min()) + " to " +
                                 std::to_string(std::numeric_limits<T>::max());
    std::optional<T> n = exactWhole<T>(*v);
    if (!n) fail(at(path, key), expected);
    return *n;
}

// "#rrggbb".
std::optional<Colour> readColour(const json& object, const std::string& path,
                                 std::string_view key) {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string expected = "expected a colour \"#rrggbb\"";
    if (!v->is_string()) fail(at(path, key), expected);
    const auto text = v->get<std::string>();
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        fail(at(path, key), expected);
    }
    auto part = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0; };
    return Colour{part(1), part(3), part(5)};
}

// A list of Space ids.
std::optional<std::vector<SpaceID>> readSpaceIDs(const json& object, const std::string& path,
                                                 std::string_view key) {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string p = at(path, key);
    if (!v->is_array()) fail(p, "expected a list of Space ids");
    std::vector<SpaceID> ids;
    for (std::size_t i = 0; i < v->size(); ++i) {
        auto id = exactWhole<SpaceID>((*v)[i]);
        if (!id || *id < 1) fail(at(p, i), "expected a Space id (a whole number from 1)");
        ids.push_back(*id);
    }
    return ids;
}

NSApplicationActivationPolicy readPolicy(const json& object, const std::string& path) {
    const json* v = find(object, "policy");
    if (!v) return platform::appkit::NSApplicationActivationPolicyRegular;
    const std::string expected = "expected \"regular\", \"accessory\" or \"prohibited\"";
    if (!v->is_string()) fail(at(path, "policy"), expected);
    const auto s = v->get<std::string>();
    if (s == "regular") return platform::appkit::NSApplicationActivationPolicyRegular;
    if (s == "accessory") return platform::appkit::NSApplicationActivationPolicyAccessory;
    if (s == "prohibited") return platform::appkit::NSApplicationActivationPolicyProhibited;
    fail(at(path, "policy"), expected);
}

struct AppEntry {
    AppSpec request;
    bool hung = false;
    Duration latency{0};
    std::vector<WindowSpec> windows;  // front to back
};

struct Scenario {
    bool accessibilityEnabled = true;
    bool screenCaptureGranted = true;
    std::optional<std::string> frontmost;
    std::string frontmostPath;
    std::vector<AppEntry> apps;
    std::vector<SpaceSpec> spaces;
    std::optional<std::vector<CGRect>> displays;
};

WindowSpec readWindow(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, "expected an object");
    allowOnly(v, path,
              {"title",          "position",   "size",        "id",          "role",
               "subrole",        "minimized",  "fullScreen",  "main",        "closeButton",
               "minimizeButton", "zoomButton", "zoomedFrame", "serverTitle", "layer",
               "alpha",          "level",      "spaces",      "ghost",       "listedInAXWindows"});
    WindowSpec w;
    w.title = readOptionalString(v, path, "title", std::nullopt);
    auto [x, y] = readPair(v, path, "position", false, {w.frame.origin.x, w.frame.origin.y});
    auto [width, height] =
        readPair(v, path, "size", true, {w.frame.size.width, w.frame.size.height});
    w.frame = platform::cg::CGRectMake(x, y, width, height);
    w.id = readId<CGWindowID>(v, path, "id", "a window number");
    if (find(v, "role")) w.role = readString(v, path, "role");
    w.subrole = readOptionalString(v, path, "subrole", w.subrole);
    w.minimized = readBool(v, path, "minimized", false);
    w.fullScreen = readBool(v, path, "fullScreen", false);
    w.main = readBool(v, path, "main", false);
    w.closeButton = readBool(v, path, "closeButton", true);
    w.minimizeButton = readBool(v, path, "minimizeButton", true);
    w.zoomButton = readBool(v, path, "zoomButton", true);
    w.zoomedFrame = readRect(v, path, "zoomedFrame");
    if (find(v, "serverTitle")) w.serverTitle = readString(v, path, "serverTitle");
    w.layer = readInteger<std::int64_t>(v, path, "layer", 0);
    if (const json* a = find(v, "alpha")) {
        const double alpha = readNumber(*a, at(path, "alpha"), "expected a number from 0 to 1");
        w.alpha = std::clamp(alpha, 0.0, 1.0);
    }
    w.level = readInteger<std::int32_t>(v, path, "level", 0);
    w.spaces = readSpaceIDs(v, path, "spaces");
    w.ghost = readBool(v, path, "ghost", false);
    w.listedInAXWindows = readBool(v, path, "listedInAXWindows", true);
    return w;
}

AppEntry readApp(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, "expected an object");
    allowOnly(v, path,
              {"name", "bundleID", "pid", "policy", "hidden", "hung", "latencyMs", "windows",
               "colour", "icon"});
    AppEntry app;
    app.request.name = readString(v, path, "name");
    app.request.bundleID = readOptionalString(v, path, "bundleID", std::nullopt);
    app.request.pid = readId<pid_t>(v, path, "pid", "a process id");
    app.request.policy = readPolicy(v, path);
    app.request.hidden = readBool(v, path, "hidden", false);
    app.request.colour = readColour(v, path, "colour");
    app.request.icon = readBool(v, path, "icon", true);
    app.hung = readBool(v, path, "hung", false);
    if (const json* l = find(v, "latencyMs")) {
        const std::string p = at(path, "latencyMs");
        const double ms = readNumber(*l, p, "expected milliseconds (a number >= 0)");
        if (ms < 0) fail(p, "expected milliseconds (a number >= 0)");
        const double nanos = std::min(ms, kMaxLatencyMs) * 1e6;
        app.latency = Duration(platform::cf::detail::clampFromDouble<std::int64_t>(nanos));
    }
    if (const json* ws = find(v, "windows")) {
        const std::string p = at(path, "windows");
        if (!ws->is_array()) fail(p, "expected a list of windows");
        for (std::size_t i = 0; i < ws->size(); ++i) {
            app.windows.push_back(readWindow((*ws)[i], at(p, i)));
        }
    }
    return app;
}

// "grants": {"accessibility": true, "screenCapture": false}. The accessibility grant is the
// accessibility switch, so a scenario that gives both must give one answer.
void readGrants(const json& root, const std::string& path, Scenario& s) {
    const json* grants = find(root, "grants");
    if (!grants) return;
    const std::string p = at(path, "grants");
    if (!grants->is_object()) fail(p, "expected an object");
    allowOnly(*grants, p, {"accessibility", "screenCapture"});
    if (find(*grants, "accessibility")) {
        const bool granted = readBool(*grants, p, "accessibility", true);
        if (find(root, "accessibilityEnabled") && granted != s.accessibilityEnabled) {
            fail(at(p, "accessibility"), "contradicts $.accessibilityEnabled");
        }
        s.accessibilityEnabled = granted;
    }
    s.screenCaptureGranted = readBool(*grants, p, "screenCapture", true);
}

// "displays": [{"frame": [x, y, w, h]}, ...], at least one.
std::optional<std::vector<CGRect>> readDisplays(const json& root, const std::string& path) {
    const json* displays = find(root, "displays");
    if (!displays) return std::nullopt;
    const std::string p = at(path, "displays");
    if (!displays->is_array() || displays->empty()) fail(p, "expected a list of displays");
    std::vector<CGRect> frames;
    for (std::size_t i = 0; i < displays->size(); ++i) {
        const json& display = (*displays)[i];
        if (!display.is_object()) fail(at(p, i), "expected an object");
        allowOnly(display, at(p, i), {"frame"});
        auto frame = readRect(display, at(p, i), "frame");
        if (!frame) fail(at(at(p, i), "frame"), "missing");
        frames.push_back(*frame);
    }
    return frames;
}

Scenario readScenario(const json& root) {
    const std::string path = "$";
    if (!root.is_object()) fail(path, "expected an object");
    allowOnly(
        root, path,
        {"accessibilityEnabled", "grants", "frontmost", "applications", "spaces", "displays"});
    Scenario s;
    s.accessibilityEnabled = readBool(root, path, "accessibilityEnabled", true);
    readGrants(root, path, s);
    if (find(root, "frontmost")) {
        s.frontmost = readString(root, path, "frontmost");
        s.frontmostPath = at(path, "frontmost");
    }
    if (const json* spaces = find(root, "spaces")) {
        const std::string p = at(path, "spaces");
        if (!spaces->is_array()) fail(p, "expected a list of Spaces");
        for (std::size_t i = 0; i < spaces->size(); ++i) {
            const json& space = (*spaces)[i];
            if (!space.is_object()) fail(at(p, i), "expected an object");
            allowOnly(space, at(p, i), {"id", "onScreen"});
            auto id = readId<SpaceID>(space, at(p, i), "id", "a Space id");
            if (!id) fail(at(at(p, i), "id"), "missing");
            s.spaces.push_back({id, readBool(space, at(p, i), "onScreen", false)});
        }
    }
    s.displays = readDisplays(root, path);
    const json* apps = find(root, "applications");
    if (!apps) return s;
    const std::string appsPath = at(path, "applications");
    if (!apps->is_array()) fail(appsPath, "expected a list of applications");
    for (std::size_t i = 0; i < apps->size(); ++i) {
        s.apps.push_back(readApp((*apps)[i], at(appsPath, i)));
    }
    return s;
}

// Faults that only the whole scenario shows: ids used twice, a frontmost application that is
// not there.
void checkScenario(const Scenario& s) {
    std::set<pid_t> pids;
    std::set<CGWindowID> windowIDs;
    std::set<SpaceID> spaceIDs{kDesktopSpace};
    for (std::size_t i = 0; i < s.spaces.size(); ++i) {
        const SpaceID id = *s.spaces[i].id;
        if (id != kDesktopSpace && !spaceIDs.insert(id).second) {
            fail(at(at("$.spaces", i), "id"), "Space " + std::to_string(id) + " is listed twice");
        }
    }
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        const std::string appPath = at("$.applications", i);
        if (auto pid = s.apps[i].request.pid; pid && !pids.insert(*pid).second) {
            fail(at(appPath, "pid"), "process id " + std::to_string(*pid) + " is used twice");
        }
        for (std::size_t j = 0; j < s.apps[i].windows.size(); ++j) {
            auto id = s.apps[i].windows[j].id;
            if (id && !windowIDs.insert(*id).second) {
                fail(at(at(at(appPath, "windows"), j), "id"),
                     "window number " + std::to_string(*id) + " is used twice");
            }
            for (SpaceID space : s.apps[i].windows[j].spaces.value_or(std::vector<SpaceID>{})) {
                if (!spaceIDs.contains(space)) {
                    fail(at(at(at(appPath, "windows"), j), "spaces"),
                         "no Space " + std::to_string(space));
                }
            }
        }
    }
    if (s.frontmost) {
        const bool known = std::ranges::any_of(s.apps, [&](const AppEntry& a) {
            return a.request.bundleID == s.frontmost || a.request.name == *s.frontmost;
        });
        if (!known) fail(s.frontmostPath, "no application \"" + *s.frontmost + "\"");
    }
}

std::unique_ptr<World> build(const Scenario& s) {
    auto world = std::make_unique<World>();
    world->permissions().setAccessibilityEnabled(s.accessibilityEnabled);
    world->permissions().setScreenCaptureGranted(s.screenCaptureGranted);
    if (s.displays) world->setDisplays(*s.displays);
    for (const SpaceSpec& space : s.spaces) {
        if (*space.id == kDesktopSpace) {
            world->setSpaceOnScreen(kDesktopSpace, space.onScreen);
        } else {
            world->addSpace(space);
        }
    }
    // Applications with a pid of their own first, so that the handed-out ones cannot take it.
    std::vector<pid_t> pids(s.apps.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < s.apps.size(); ++i) {
            if (s.apps[i].request.pid.has_value() == (pass == 0))
                pids[i] = world->launchApp(s.apps[i].request);
        }
    }
    bool activated = false;
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        const AppEntry& app = s.apps[i];
        std::vector<WindowSpec> windows = app.windows;
        const bool anyMain = std::ranges::any_of(windows, &WindowSpec::main);
        if (!anyMain) {
            auto first =
                std::ranges::find_if(windows, [](const WindowSpec& w) { return !w.minimized; });
            if (first != windows.end()) first->main = true;
        }
        // Opened back to front, since each new window opens in front.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            world->openWindow(pids[i], *it);
        if (app.hung) world->hang(pids[i]);
        if (app.latency > Duration{0}) world->setLatency(pids[i], app.latency);
        if (!activated && s.frontmost &&
            (app.request.bundleID == s.frontmost || app.request.name == *s.frontmost)) {
            world->activate(pids[i]);
            activated = true;
        }
    }
    return world;
}

}  // namespace

std::expected<std::unique_ptr<World>, ScenarioError> loadScenario(std::string_view text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1; a file is easier to fix by line and column.
        const std::size_t offset = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        const std::string_view before = text.substr(0, offset);
        const std::size_t line = 1 + std::ranges::count(before, '\n');
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column =
            offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return std::unexpected(ScenarioError{"$: not valid JSON (line " + std::to_string(line) +
                                             ", column " + std::to_string(column) + ")"});
    }
    try {
        Scenario scenario = readScenario(root);
        checkScenario(scenario);
        return build(scenario);
    } catch (const Failure& f) {
        return std::unexpected(ScenarioError{f.path + ": " + f.message});
    }
}

std::expected<std::unique_ptr<World>, ScenarioError> loadScenarioFile(
    const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(ScenarioError{path.string() + ": cannot be read"});
    std::ostringstream text;
    text << in.rdbuf();
    auto world = loadScenario(text.str());
    if (!world) world.error().message = path.string() + ": " + world.error().message;
    return world;
}

}  // namespace sim
