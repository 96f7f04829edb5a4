/*
 * Turns scenario text into a simulated World in four stages: parse builds a json document while
 * tracking the JSON path of the value being read; readDescription and its helpers check each value
 * into a ScenarioDescription; checkScenario looks for faults across the whole scenario; build
 * creates the World from the description. Every fault becomes a ScenarioError whose message begins
 * with a JSON path. A Scenario holds its description through a shared pointer to const, so copies
 * share one description and each build() call makes a fresh World. The load functions run
 * readScenario and then build once.
 */
#include "sim/ScenarioLoader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "platform/cf/Number.h"
#include "sim/ScenarioJson.h"
#include "sim/script/ScriptReader.h"

namespace sim {

namespace {

using namespace scenariojson;

// One hour in milliseconds; longer latencies are cut to this rather than refused.
constexpr double kMaxLatencyMs = 3'600'000.0;
// A display's width and height must each fall in this range, in points; readDisplayFrame refuses
// anything outside it.
constexpr double kMinDisplaySide = 1;
constexpr double kMaxDisplaySide = 16'384;

// [x, y] or [w, h]; sizes must not be negative.
std::pair<double, double> readPair(const json& object, const std::string& path,
                                   std::string_view key, bool isSize,
                                   std::pair<double, double> fallback) {
    // An absent key returns the fallback unchanged, so a window keeps its default frame parts.
    const json* v = find(object, key);
    if (!v) return fallback;
    const std::string p = at(path, key);
    const std::string expected = isSize ? "expected [w, h]" : "expected [x, y]";
    if (!v->is_array() || v->size() != 2) fail(p, expected);
    double a = readNumber((*v)[0], p, expected);
    double b = readNumber((*v)[1], p, expected);
    // Negative sizes were refused above, so only the upper bound needs clamping. Positions are
    // clamped on both sides: [2e6, -5] becomes (1e6, -5).
    if (isSize) {
        if (a < 0 || b < 0) fail(p, "expected [w, h] with w, h >= 0");
        return {std::min(a, kMaxCoordinate), std::min(b, kMaxCoordinate)};
    }
    return {clampCoordinate(a), clampCoordinate(b)};
}

// Absent gives nullopt rather than a default rect, so callers can tell "not given" from any frame.
std::optional<CGRect> readRect(const json& object, const std::string& path, std::string_view key) {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string p = at(path, key);
    const std::string expected = "expected [x, y, w, h]";
    if (!v->is_array() || v->size() != 4) fail(p, expected);
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) n[i] = readNumber((*v)[i], p, expected);
    // The origin is clamped and the size is capped, just as readPair does, but all four numbers
    // are checked for type first.
    if (n[2] < 0 || n[3] < 0) fail(p, "expected [x, y, w, h] with w, h >= 0");
    return platform::cg::CGRectMake(clampCoordinate(n[0]), clampCoordinate(n[1]),
                                    std::min(n[2], kMaxCoordinate), std::min(n[3], kMaxCoordinate));
}

// The number as T when it is a whole number in T's range.
template <class T>
std::optional<T> exactWhole(const json& v) {
    namespace detail = platform::cf::detail;
    // Unsigned is tested first because the library's is_number_integer is also true for unsigned
    // values; reading a large unsigned value as int64 would change it.
    if (v.is_number_unsigned()) return detail::exactFromUInt64<T>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return detail::exactFromInt64<T>(v.get<std::int64_t>());
    // A fraction or an out-of-range value gives nullopt here, and the caller reports it.
    if (v.is_number_float()) return detail::exactFromDouble<T>(v.get<double>());
    return std::nullopt;
}

// A whole number in [1, max]; anything else is an error, never a silently changed id.
template <class T>
std::optional<T> readId(const json& object, const std::string& path, std::string_view key,
                        const std::string& what) {
    // A missing key is not an error here; callers that need the id test for nullopt themselves, as
    // the Space reader does.
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string expected = "expected " + what + " (a whole number from 1 to " +
                                 std::to_string(std::numeric_limits<T>::max()) + ")";
    std::optional<T> id = exactWhole<T>(*v);
    // Zero and negatives fail the < 1 test, so every id that is returned is at least 1.
    if (!id || *id < 1) fail(at(path, key), expected);
    return id;
}

// A whole number in T's range (a window layer or level).
template <class T>
T readInteger(const json& object, const std::string& path, std::string_view key, T fallback) {
    const json* v = find(object, key);
    // The fallback is used only when the key is absent; null or a fraction is an error.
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
    // Exactly '#' and six hex digits, so the std::stoi calls below cannot throw.
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        fail(at(path, key), expected);
    }
    // Each pair of digits is scaled to 0..1: "#ff8000" gives 255/255 = 1.0, 128/255 ≈ 0.502 and
    // 0.0.
    auto part = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0; };
    return Colour{part(1), part(3), part(5)};
}

// A list of Space ids.
std::optional<std::vector<SpaceID>> readSpaceIDs(const json& object, const std::string& path,
                                                 std::string_view key) {
    // Absent gives nullopt, while an empty list gives an empty vector; checkScenario treats both
    // as naming no Space.
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    const std::string p = at(path, key);
    if (!v->is_array()) fail(p, "expected a list of Space ids");
    std::vector<SpaceID> ids;
    for (std::size_t i = 0; i < v->size(); ++i) {
        auto id = exactWhole<SpaceID>((*v)[i]);
        // A fault names the element's own path, such as "$.applications[0].windows[2].spaces[1]".
        if (!id || *id < 1) fail(at(p, i), "expected a Space id (a whole number from 1)");
        ids.push_back(*id);
    }
    return ids;
}

NSApplicationActivationPolicy readPolicy(const json& object, const std::string& path) {
    const json* v = find(object, "policy");
    // An absent policy means regular; null is not absent and is refused because it is not a
    // string.
    if (!v) return platform::appkit::NSApplicationActivationPolicyRegular;
    const std::string expected = "expected \"regular\", \"accessory\" or \"prohibited\"";
    if (!v->is_string()) fail(at(path, "policy"), expected);
    const auto s = v->get<std::string>();
    if (s == "regular") return platform::appkit::NSApplicationActivationPolicyRegular;
    if (s == "accessory") return platform::appkit::NSApplicationActivationPolicyAccessory;
    if (s == "prohibited") return platform::appkit::NSApplicationActivationPolicyProhibited;
    fail(at(path, "policy"), expected);
}

// One application as read: request goes to launchApp, and the other fields are applied after its
// windows open.
struct AppEntry {
    AppDescription request;
    bool hung = false;
    // Zero means no latency is set on the World.
    Duration latency{0};
    std::vector<WindowDescription> windows;  // front to back
};

}  // namespace

// Everything the scenario file says, already checked one value at a time. It is kept const behind
// a shared pointer so that it can be built more than once.
struct ScenarioDescription {
    bool accessibilityEnabled = true;
    bool screenCaptureGranted = true;
    std::optional<std::string> frontmost;
    // Kept so that checkScenario, which runs after reading, can name where "frontmost" was given.
    std::string frontmostPath;
    std::vector<AppEntry> apps;
    std::vector<SpaceDescription> spaces;
    // Absent leaves the World's own displays unchanged; when present, the list has at least one
    // display.
    std::optional<std::vector<CGRect>> displays;
    script::Script script;
};

namespace {

// Keys that are absent keep WindowDescription's own defaults. For "title" and "subrole", null
// gives no value, which is different from absent.
WindowDescription readWindow(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, "expected an object");
    // Any key outside this list is refused, so a misspelt key fails instead of being ignored
    // without notice.
    allowOnly(v, path,
              {"title",          "position",   "size",        "id",          "role",
               "subrole",        "minimized",  "fullScreen",  "main",        "closeButton",
               "minimizeButton", "zoomButton", "zoomedFrame", "serverTitle", "layer",
               "alpha",          "level",      "spaces",      "ghost",       "listedInAXWindows"});
    WindowDescription w;
    w.title = readOptionalString(v, path, "title", std::nullopt);
    // The default frame supplies the fallbacks, so giving only "size" keeps the default origin.
    auto [x, y] = readPair(v, path, "position", false, {w.frame.origin.x, w.frame.origin.y});
    auto [width, height] =
        readPair(v, path, "size", true, {w.frame.size.width, w.frame.size.height});
    w.frame = platform::cg::CGRectMake(x, y, width, height);
    w.id = readId<CGWindowID>(v, path, "id", "a window number");
    // Written only when present, so an absent role keeps the WindowDescription default; null fails
    // in readString.
    if (find(v, "role")) w.role = readString(v, path, "role");
    // Passing the current subrole as the fallback keeps the default when absent, while null clears
    // it.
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
    // Alpha must be a finite number, but one outside 0..1 is clamped rather than refused.
    if (const json* a = find(v, "alpha")) {
        const double alpha = readNumber(*a, at(path, "alpha"), "expected a number from 0 to 1");
        w.alpha = std::clamp(alpha, 0.0, 1.0);
    }
    // The level must fit in 32 bits, while layer above may use the full 64-bit range.
    w.level = readInteger<std::int32_t>(v, path, "level", 0);
    w.spaces = readSpaceIDs(v, path, "spaces");
    w.ghost = readBool(v, path, "ghost", false);
    w.listedInAXWindows = readBool(v, path, "listedInAXWindows", true);
    return w;
}

// Only "name" is required. A pid, if given, must be a whole number from 1, and windows are read in
// list order, front to back.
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
    // Latency is given in milliseconds, capped at kMaxLatencyMs, then stored as nanoseconds: 2.5
    // gives 2,500,000.
    if (const json* l = find(v, "latencyMs")) {
        const std::string p = at(path, "latencyMs");
        const double ms = readNumber(*l, p, "expected milliseconds (a number >= 0)");
        if (ms < 0) fail(p, "expected milliseconds (a number >= 0)");
        // With the cap, the largest value is 3.6e12, which fits in an int64.
        const double nanos = std::min(ms, kMaxLatencyMs) * 1e6;
        app.latency = Duration(platform::cf::detail::clampFromDouble<std::int64_t>(nanos));
    }
    if (const json* ws = find(v, "windows")) {
        const std::string p = at(path, "windows");
        if (!ws->is_array()) fail(p, "expected a list of windows");
        for (std::size_t i = 0; i < ws->size(); ++i) {
            // Each window's faults carry its index, such as "$.applications[1].windows[0]".
            app.windows.push_back(readWindow((*ws)[i], at(p, i)));
        }
    }
    return app;
}

// "grants": {"accessibility": true, "screenCapture": false}. The accessibility grant is the
// accessibility switch, so a scenario that gives both must give one answer.
void readGrants(const json& root, const std::string& path, ScenarioDescription& s) {
    // No "grants" object leaves both flags as they are, both true unless accessibilityEnabled set
    // otherwise.
    const json* grants = find(root, "grants");
    if (!grants) return;
    const std::string p = at(path, "grants");
    if (!grants->is_object()) fail(p, "expected an object");
    allowOnly(*grants, p, {"accessibility", "screenCapture"});
    if (find(*grants, "accessibility")) {
        const bool granted = readBool(*grants, p, "accessibility", true);
        // This depends on readDescription reading accessibilityEnabled before calling here. Only a
        // disagreement between the two fails; the same answer given twice is accepted.
        if (find(root, "accessibilityEnabled") && granted != s.accessibilityEnabled) {
            fail(at(p, "accessibility"), "contradicts $.accessibilityEnabled");
        }
        s.accessibilityEnabled = granted;
    }
    // Screen capture stays granted unless it is given as false.
    s.screenCaptureGranted = readBool(*grants, p, "screenCapture", true);
}

// A display's frame, refused rather than clamped: a display of no pixels, one too large to draw,
// or one beyond the coordinate range would only fail later, when its picture is drawn.
CGRect readDisplayFrame(const json& v, const std::string& path) {
    const std::string expected = "expected [x, y, w, h]";
    // Each of the four numbers must be finite, so the edge sums below cannot be NaN.
    if (!v.is_array() || v.size() != 4) fail(path, expected);
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) n[i] = readNumber(v[i], path, expected);
    if (n[2] < 0 || n[3] < 0) fail(path, "expected [x, y, w, h] with w, h >= 0");
    for (double side : {n[2], n[3]}) {
        if (side < kMinDisplaySide || side > kMaxDisplaySide)
            fail(path, "expected a display of 1 to 16384 points a side");
    }
    // All four edges are tested. For example, [999000, 0, 2000, 100] has a right edge of 1,001,000
    // and is refused.
    for (double edge : {n[0], n[1], n[0] + n[2], n[1] + n[3]}) {
        if (std::abs(edge) > kMaxCoordinate)
            fail(path, "expected a display within 1000000 points of the origin");
    }
    return platform::cg::CGRectMake(n[0], n[1], n[2], n[3]);
}

// "displays": [{"frame": [x, y, w, h]}, ...], at least one.
std::optional<std::vector<CGRect>> readDisplays(const json& root, const std::string& path) {
    const json* displays = find(root, "displays");
    if (!displays) return std::nullopt;
    const std::string p = at(path, "displays");
    // An empty list is refused, as is any value that is not a list.
    if (!displays->is_array() || displays->empty()) fail(p, "expected a list of displays");
    std::vector<CGRect> frames;
    for (std::size_t i = 0; i < displays->size(); ++i) {
        const json& display = (*displays)[i];
        if (!display.is_object()) fail(at(p, i), "expected an object");
        allowOnly(display, at(p, i), {"frame"});
        const json* frame = find(display, "frame");
        // A display object without a frame is refused rather than given a default.
        if (!frame) fail(at(at(p, i), "frame"), "missing");
        frames.push_back(readDisplayFrame(*frame, at(at(p, i), "frame")));
    }
    return frames;
}

// Reads the top level in a fixed order: switches, frontmost, Spaces, displays, script, then
// applications. When a file has several faults, that order decides which one is reported.
// Cross-checks are left to checkScenario.
ScenarioDescription readDescription(const json& root) {
    const std::string path = "$";
    if (!root.is_object()) fail(path, "expected an object");
    allowOnly(root, path,
              {"accessibilityEnabled", "grants", "frontmost", "applications", "spaces", "displays",
               "script"});
    ScenarioDescription s;
    // This must come before readGrants, which compares against it.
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
            // readId returns nullopt for an absent key, so the required id is enforced here. That
            // is why checkScenario can dereference every Space id.
            if (!id) fail(at(at(p, i), "id"), "missing");
            s.spaces.push_back({id, readBool(space, at(p, i), "onScreen", false)});
        }
    }
    s.displays = readDisplays(root, path);
    // The script reader is given its own path so its faults name places such as "$.script[3]".
    if (const json* steps = find(root, "script"))
        s.script = script::readScript(*steps, at(path, "script"));
    const json* apps = find(root, "applications");
    // Without "applications" the scenario has no apps. A frontmost name would then fail in
    // checkScenario.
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
void checkScenario(const ScenarioDescription& s) {
    // Each set collects ids as they are seen; an insert that returns false marks a repeat, and the
    // fault names the second use.
    std::set<pid_t> pids;
    std::set<CGWindowID> windowIDs;
    // The desktop Space is placed in the set first, so windows may name it without listing it, and
    // listing it is not counted as a repeat.
    std::set<SpaceID> spaceIDs{kDesktopSpace};
    for (std::size_t i = 0; i < s.spaces.size(); ++i) {
        const SpaceID id = *s.spaces[i].id;
        if (id != kDesktopSpace && !spaceIDs.insert(id).second) {
            fail(at(at("$.spaces", i), "id"), "Space " + std::to_string(id) + " is listed twice");
        }
    }
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        const std::string appPath = at("$.applications", i);
        // Applications without a pid are skipped; their pids are handed out later by launchApp.
        if (auto pid = s.apps[i].request.pid; pid && !pids.insert(*pid).second) {
            fail(at(appPath, "pid"), "process id " + std::to_string(*pid) + " is used twice");
        }
        for (std::size_t j = 0; j < s.apps[i].windows.size(); ++j) {
            auto id = s.apps[i].windows[j].id;
            if (id && !windowIDs.insert(*id).second) {
                fail(at(at(at(appPath, "windows"), j), "id"),
                     "window number " + std::to_string(*id) + " is used twice");
            }
            // A window with no "spaces" list is checked against an empty list, so it always
            // passes.
            for (SpaceID space : s.apps[i].windows[j].spaces.value_or(std::vector<SpaceID>{})) {
                if (!spaceIDs.contains(space)) {
                    fail(at(at(at(appPath, "windows"), j), "spaces"),
                         "no Space " + std::to_string(space));
                }
            }
        }
    }
    if (s.frontmost) {
        // An application matches by bundle id or by name. One without a bundle id can only match
        // by name, because its nullopt never equals the set frontmost.
        const bool known = std::ranges::any_of(s.apps, [&](const AppEntry& a) {
            return a.request.bundleID == s.frontmost || a.request.name == *s.frontmost;
        });
        if (!known) fail(s.frontmostPath, "no application \"" + *s.frontmost + "\"");
    }
}

// Permissions and displays are set before any application launches, and Spaces are added before
// windows, which may name them.
std::unique_ptr<World> build(const ScenarioDescription& s) {
    auto world = std::make_unique<World>();
    world->permissions().setAccessibilityEnabled(s.accessibilityEnabled);
    world->permissions().setScreenCaptureGranted(s.screenCaptureGranted);
    if (s.displays) world->displays().setDisplays(*s.displays);
    for (const SpaceDescription& space : s.spaces) {
        // The desktop Space already exists, so only its on-screen flag is set; every other Space
        // is added.
        if (*space.id == kDesktopSpace) {
            world->windowServer().setSpaceOnScreen(kDesktopSpace, space.onScreen);
        } else {
            world->windowServer().addSpace(space);
        }
    }
    // Applications with a pid of their own first, so that the handed-out ones cannot take it.
    std::vector<pid_t> pids(s.apps.size());
    // Pass 0 launches the applications that give a pid and pass 1 those that do not. pids[i] keeps
    // the file's order for the loop below.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < s.apps.size(); ++i) {
            if (s.apps[i].request.pid.has_value() == (pass == 0))
                pids[i] = world->launchApp(s.apps[i].request);
        }
    }
    bool activated = false;
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        const AppEntry& app = s.apps[i];
        std::vector<WindowDescription> windows = app.windows;
        const bool anyMain = std::ranges::any_of(windows, &WindowDescription::main);
        // When no window is marked main, the first one that is not minimized becomes main. If
        // every window is minimized, none is.
        if (!anyMain) {
            auto first =
                std::ranges::find_if(windows, [](const WindowDescription& w) { return !w.minimized; });
            if (first != windows.end()) first->main = true;
        }
        // Opened back to front, since each new window opens in front.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            world->openWindow(pids[i], *it);
        // Hang and latency are applied only after the windows are open, so opening them is not
        // delayed or blocked.
        if (app.hung) world->hang(pids[i]);
        if (app.latency > Duration{0}) world->setLatency(pids[i], app.latency);
        // Only the first matching application is activated, even if several share a name.
        if (!activated && s.frontmost &&
            (app.request.bundleID == s.frontmost || app.request.name == *s.frontmost)) {
            world->activate(pids[i]);
            activated = true;
        }
    }
    return world;
}

// Builds the document as the library's own parser does, and keeps the JSON path of the value
// being read, so that a fault the parser finds in a value (a number beyond a double) names it.
class PathKeepingBuilder {
  public:
    // Receives the whole document once parsing succeeds.
    json root;

    // These are the SAX callbacks json::sax_parse calls. Returning true continues the parse, and
    // each value is placed in its parent's slot.
    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(json::number_integer_t v) { return place(v); }
    bool number_unsigned(json::number_unsigned_t v) { return place(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return place(v); }
    bool string(json::string_t& v) { return place(std::move(v)); }
    bool binary(json::binary_t& v) { return place(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    // The key is kept on the open object until the member's value arrives and slot() uses it.
    bool key(json::string_t& k) {
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }
    // Returning false stops sax_parse, which then returns false. Only the position, token length
    // and fault code are kept, for the messages in parse().
    bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
        position_ = position;
        token_ = token.size();
        error_ = e.id;
        return false;
    }

    // Where the fault is: the value being read, or its container when no value was begun.
    std::string path() const {
        // Builds the path from the open containers, from outermost to innermost. If an object has
        // no key yet, it adds nothing.
        std::string p = "$";
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Open& o = open_[i];
            if (o.value->is_array()) {
                // An enclosing array holds the open value already; the innermost one does not.
                const bool innermost = i + 1 == open_.size();
                // In [1, 2, 1e999] the array holds two values when the fault comes, so the path is
                // "$[2]". In {"a": [[1e999]]} the outer array counts 1 and gives [0], so the path
                // is "$.a[0][0]".
                p = at(p, o.value->size() - (innermost ? 0 : 1));
            } else if (o.key) {
                p = at(p, *o.key);
            }
        }
        return p;
    }
    // Counts characters read from 1, as lineAndColumn expects.
    std::size_t position() const { return position_; }
    // Where the token the parser refused begins, counted as position() counts.
    std::size_t tokenStart() const { return position_ >= token_ ? position_ - token_ + 1 : 1; }
    // The parser's own fault codes: 406 is a number beyond a double.
    bool numberOutOfRange() const { return error_ == 406; }

  private:
    // The pointer stays valid while the container is open, because its parent gets no new member
    // until the container closes.
    struct Open {
        json* value;
        std::optional<std::string> key;  // of the member being read, in an object
    };

    // A value in an array is pushed as null and then written through the returned pointer. In an
    // object, the member named by the last key is used.
    json* slot() {
        if (open_.empty()) return &root;
        Open& top = open_.back();
        if (top.value->is_array()) {
            top.value->push_back(nullptr);
            return &top.value->back();
        }
        return &(*top.value)[top.key.value_or("")];
    }
    bool place(json v) {
        *slot() = std::move(v);
        return true;
    }
    // The container is placed in its slot first and then pushed, so values read later land inside
    // it.
    bool open(json v) {
        json* s = slot();
        *s = std::move(v);
        open_.push_back({s, std::nullopt});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Open> open_;
    std::size_t position_ = 0;
    std::size_t token_ = 0;
    int error_ = 0;
};

// Line and column of the parser's position (it counts characters read, from 1).
std::string lineAndColumn(std::string_view text, std::size_t position) {
    const std::size_t offset = std::min<std::size_t>(position > 0 ? position - 1 : 0, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + std::ranges::count(before, '\n');
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column =
        offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Succeeds with the whole document or fails with a message beginning "$". A number beyond a double
// is reported at its own path, with the line and column where it starts.
std::expected<json, ScenarioError> parse(std::string_view text) {
    PathKeepingBuilder builder;
    bool parsed = false;
    try {
        // Any json::exception thrown by the library becomes an error instead of escaping.
        parsed = json::sax_parse(text, &builder);
    } catch (const json::exception& e) {
        return std::unexpected(ScenarioError{"$: not valid JSON (" + std::string(e.what()) + ")"});
    }
    if (parsed) return std::move(builder.root);
    if (builder.numberOutOfRange()) {
        // This uses the start of the refused token rather than the parser's position. A
        // 5-character token ending at position 12 is reported at 8.
        const std::string where = lineAndColumn(text, builder.tokenStart());
        return std::unexpected(ScenarioError{
            builder.path() + ": a number beyond the range of a double (" + where + ")"});
    }
    return std::unexpected(
        ScenarioError{"$: not valid JSON (" + lineAndColumn(text, builder.position()) + ")"});
}

}  // namespace

// The description is taken by shared pointer to const, so copied Scenarios share it.
Scenario::Scenario(std::shared_ptr<const ScenarioDescription> description)
    : description_(std::move(description)) {}

// Each call builds a fresh World from the same description.
std::unique_ptr<World> Scenario::build() const { return sim::build(*description_); }

const script::Script& Scenario::script() const { return description_->script; }

// Faults from the parse come back as they are. Failures from reading and checking are joined as
// "path: message".
std::expected<Scenario, ScenarioError> readScenario(std::string_view text) {
    auto root = parse(text);
    if (!root) return std::unexpected(root.error());
    try {
        // checkScenario runs only after the whole description has been read, so per-value faults
        // come before cross-checks.
        auto description = std::make_shared<ScenarioDescription>(readDescription(*root));
        checkScenario(*description);
        return Scenario(std::move(description));
    } catch (const Failure& f) {
        return std::unexpected(ScenarioError{f.path + ": " + f.message});
    } catch (const json::exception& e) {
        // The readers check each value's type first; should the library still refuse one, the
        // scenario is refused with its words rather than ending the program.
        return std::unexpected(ScenarioError{"$: " + std::string(e.what())});
    }
}

// The file is read in binary mode, so the text, and the lines and columns counted in it, match the
// bytes on disk.
std::expected<Scenario, ScenarioError> readScenarioFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(ScenarioError{path.string() + ": cannot be read"});
    std::ostringstream text;
    text << in.rdbuf();
    auto scenario = readScenario(text.str());
    // The file path is put in front of the message, giving "file: $.path: message".
    if (!scenario) scenario.error().message = path.string() + ": " + scenario.error().message;
    return scenario;
}

// The same as readScenario followed by one build; the Scenario itself is not kept.
std::expected<std::unique_ptr<World>, ScenarioError> loadScenario(std::string_view text) {
    auto scenario = readScenario(text);
    if (!scenario) return std::unexpected(scenario.error());
    return scenario->build();
}

// The same as readScenarioFile followed by one build, so errors carry the file path.
std::expected<std::unique_ptr<World>, ScenarioError> loadScenarioFile(
    const std::filesystem::path& path) {
    auto scenario = readScenarioFile(path);
    if (!scenario) return std::unexpected(scenario.error());
    return scenario->build();
}

}  // namespace sim
