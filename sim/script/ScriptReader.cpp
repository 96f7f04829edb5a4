/*
 * Turns the JSON list under a scenario's "script" into Script steps and checks each one as it is
 * read. Every step object must have exactly one key, and that key's name picks a reader. Each
 * reader rejects unknown members, missing members, wrong types and out-of-range values by calling
 * fail with the JSON path of the field at fault. Paths grow through at as the reader descends, so
 * a bad rest time reports a path ending in rest.seconds. Nothing is answered until every step has
 * been read.
 */
#include "sim/script/ScriptReader.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/cf/Boolean.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "sim/ScenarioJson.h"

namespace sim::script {

namespace {

using namespace sim::scenariojson;
namespace cf = platform::cf;

// Upper bound in seconds for both rest and wait durations.
constexpr double kMaxSeconds = 3600;

platform::cg::CGPoint point(const json& v, const std::string& path) {
    const auto [x, y] = readPoint(v, path);
    return {x, y};
}

// A member the step cannot do without.
const json& member(const json& object, const std::string& path, std::string_view key) {
    // Optional members use find directly; this helper turns an absent required key into a
    // "missing" failure at path.key.
    const json* v = find(object, key);
    if (!v) fail(at(path, key), "missing");
    return *v;
}

// Rejects anything that is not an object and any key outside `keys`; required keys are checked
// afterwards by member.
const json& objectStep(const json& v, const std::string& path,
                       std::initializer_list<std::string_view> keys) {
    if (!v.is_object()) fail(path, "expected an object");
    allowOnly(v, path, keys);
    return v;
}

// Rounds to the nearest nanosecond, so 0.6 becomes 600000000 ns; -0.1 and 3600.5 both fail.
std::chrono::nanoseconds seconds(const json& v, const std::string& path) {
    const std::string expected = "expected seconds (a number from 0 to 3600)";
    const double s = readNumber(v, path, expected);
    if (s < 0 || s > kMaxSeconds) fail(path, expected);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(s * 1e9)));
}

// One of `names`, by its place in the list.
template <class Enum, std::size_t N>
Enum oneOf(const json& v, const std::string& path, const std::string_view (&names)[N],
           const std::string& expected) {
    // Matching is exact and case-sensitive, and the matched index becomes the enum value, so
    // "right" at index 1 becomes the enum's second value.
    if (v.is_string()) {
        const auto text = v.get<std::string>();
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == text) return static_cast<Enum>(i);
        }
    }
    fail(path, expected);
}

// Each list is read by position through oneOf, so reordering a list changes the values it
// produces.
constexpr std::string_view kButtons[] = {"left", "right", "other"};
constexpr std::string_view kDirections[] = {"up", "down"};
constexpr std::string_view kKeys[] = {"Return", "Tab", "Escape"};
constexpr std::string_view kModifiers[] = {"shift", "control", "option", "command"};
constexpr std::string_view kPermissions[] = {"accessibility", "screenCapture"};

Permission permission(const json& v, const std::string& path) {
    return oneOf<Permission>(v, path, kPermissions,
                             "expected \"accessibility\" or \"screenCapture\"");
}

Click click(const json& v, const std::string& path) {
    objectStep(v, path, {"at", "button"});
    // The button is optional and keeps its default when it is absent.
    Click step{point(member(v, path, "at"), at(path, "at"))};
    if (const json* b = find(v, "button"))
        step.button = oneOf<MouseButton>(*b, at(path, "button"), kButtons,
                                         "expected \"left\", \"right\" or \"other\"");
    return step;
}

Swipe swipe(const json& v, const std::string& path) {
    objectStep(v, path, {"at", "direction", "distance"});
    Swipe step{point(member(v, path, "at"), at(path, "at"))};
    step.direction = oneOf<SwipeDirection>(member(v, path, "direction"), at(path, "direction"),
                                           kDirections, "expected \"up\" or \"down\"");
    const std::string distancePath = at(path, "distance");
    const std::string expected = "expected points (a number from 1 to 10000)";
    step.distance = readNumber(member(v, path, "distance"), distancePath, expected);
    // Distance is required and must lie between 1 and 10000 points, so 0.5 fails.
    if (step.distance < 1 || step.distance > 10'000) fail(distancePath, expected);
    return step;
}

Key key(const json& v, const std::string& path) {
    const std::string expected = "expected \"Return\", \"Tab\" or \"Escape\"";
    // A bare string is the short form with no modifiers; otherwise an object with a name and
    // optional modifiers.
    if (v.is_string()) return {oneOf<KeyName>(v, path, kKeys, expected), {}};
    objectStep(v, path, {"name", "modifiers"});
    Key step{oneOf<KeyName>(member(v, path, "name"), at(path, "name"), kKeys, expected), {}};
    if (const json* m = find(v, "modifiers")) {
        const std::string p = at(path, "modifiers");
        if (!m->is_array()) fail(p, "expected a list of modifiers");
        // Each modifier fails under its own indexed path; duplicates are kept as given.
        for (std::size_t i = 0; i < m->size(); ++i) {
            step.modifiers.push_back(
                oneOf<Modifier>((*m)[i], at(p, i), kModifiers,
                                "expected \"shift\", \"control\", \"option\" or \"command\""));
        }
    }
    return step;
}

// A Boolean, a number, a string or null (which removes the preference).
cf::TypeRef settingValue(const json& v, const std::string& path) {
    // The checks run in order: unsigned before signed, so large positive integers keep their full
    // range. Anything left, such as a float or a wrong type, goes to readNumber with the expected
    // message.
    if (v.is_null()) return nullptr;
    if (v.is_boolean()) return cf::makeBoolean(v.get<bool>());
    if (v.is_string()) return cf::makeString(v.get<std::string>());
    if (v.is_number_unsigned()) return cf::makeNumber(v.get<std::uint64_t>());
    if (v.is_number_integer()) return cf::makeNumber(v.get<std::int64_t>());
    const std::string expected = "expected true, false, a number, a string or null";
    return cf::makeNumber(readNumber(v, path, expected));
}

Setting setting(const json& v, const std::string& path) {
    objectStep(v, path, {"domain", "key", "value"});
    Setting step{readString(v, path, "domain"), readString(v, path, "key"), nullptr};
    // Empty domains and keys are rejected after readString has fetched them.
    if (step.domain.empty()) fail(at(path, "domain"), "expected a domain name");
    if (step.key.empty()) fail(at(path, "key"), "expected a key");
    step.value = settingValue(member(v, path, "value"), at(path, "value"));
    return step;
}

// A plain file name, so that a script writes into the snapshot folder and nowhere else.
Snapshot snapshot(const json& v, const std::string& path) {
    const std::string expected =
        "expected a file name ending in \".png\" (letters, digits, \".\", \"-\" and \"_\")";
    if (!v.is_string()) fail(path, expected);
    const auto name = v.get<std::string>();
    // Only letters, digits, '.', '-' and '_' pass, so no path separator can appear. A leading dot
    // and a bare ".png" of size 4 are refused, which makes "a.png" the shortest accepted name.
    const bool plain = std::ranges::all_of(name, [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
    });
    if (!plain || name.size() <= 4 || name.front() == '.' || !name.ends_with(".png"))
        fail(path, expected);
    return {name};
}

Step readStep(const json& v, const std::string& path) {
    // A step with zero keys or with two keys is refused before any name is looked at.
    if (!v.is_object() || v.size() != 1)
        fail(path,
             "expected an object with one step: move, rest, click, swipe, type, key, "
             "grant, revoke, setting, snapshot or wait");
    // With exactly one member, begin() is that member, and its key picks the reader below.
    const auto only = v.begin();
    const std::string name = only.key();
    const json& value = only.value();
    const std::string p = at(path, name);
    if (name == "move") return Move{point(value, p)};
    if (name == "rest") {
        objectStep(value, p, {"at", "seconds"});
        return Rest{point(member(value, p, "at"), at(p, "at")),
                    seconds(member(value, p, "seconds"), at(p, "seconds"))};
    }
    if (name == "click") return click(value, p);
    if (name == "swipe") return swipe(value, p);
    if (name == "type") {
        if (!value.is_string() || value.get<std::string>().empty())
            fail(p, "expected the text to type");
        return TypeText{value.get<std::string>()};
    }
    if (name == "key") return key(value, p);
    if (name == "grant") return Grant{permission(value, p)};
    if (name == "revoke") return Revoke{permission(value, p)};
    if (name == "setting") return setting(value, p);
    if (name == "snapshot") return snapshot(value, p);
    if (name == "wait") return Wait{seconds(value, p)};
    // A name matched by none of the readers above fails at a path ending in that name.
    fail(p, "unknown step");
}

}  // namespace

Script readScript(const json& steps, const std::string& path) {
    if (!steps.is_array()) fail(path, "expected a list of steps");
    Script script;
    // The first step that fails stops the loop by throwing, so no partial Script is answered.
    for (std::size_t i = 0; i < steps.size(); ++i)
        script.steps.push_back(readStep(steps[i], at(path, i)));
    return script;
}

}  // namespace sim::script
