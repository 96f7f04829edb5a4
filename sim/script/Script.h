// A script of a person's actions on the simulated machine, as a scenario file's "script" lists
// them: pointer moves and rests, clicks, swipes, typed text and keys, permissions granted and
// revoked, a setting changed, pictures of the desktop and pauses, played in order on the
// virtual clock by ScriptRunner.h. A script is read and checked whole with its scenario
// (ScenarioLoader.h), so a step that is wrong stops the load before any step is played.
#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"
#include "sim/SimEvents.h"

namespace sim::script {

// The pointer moves to `to` (global points, origin at the top left).
struct Move {
    platform::cg::CGPoint to;
};
// The pointer moves to `at` and stays there for `duration`.
struct Rest {
    platform::cg::CGPoint at;
    std::chrono::nanoseconds duration{};
};
struct Click {
    platform::cg::CGPoint at;
    MouseButton button = MouseButton::left;
};
enum class SwipeDirection { up, down };
// Two fingers on the trackpad over `at`, moved `distance` points up or down.
struct Swipe {
    platform::cg::CGPoint at;
    SwipeDirection direction = SwipeDirection::up;
    double distance = 0;
};
struct TypeText {
    std::string text;
};
enum class KeyName { returnKey, tab, escape };
enum class Modifier { shift, control, option, command };
struct Key {
    KeyName key = KeyName::returnKey;
    std::vector<Modifier> modifiers;
};
enum class Permission { accessibility, screenCapture };
struct Grant {
    Permission permission = Permission::accessibility;
};
struct Revoke {
    Permission permission = Permission::accessibility;
};
// A preference of another application's domain; a null value removes it.
struct Setting {
    std::string domain;
    std::string key;
    platform::cf::TypeRef value;
};
// A picture of the desktop, written as `file` (a plain file name ending in ".png") into the
// snapshot folder.
struct Snapshot {
    std::string file;
};
struct Wait {
    std::chrono::nanoseconds duration{};
};

using Step =
    std::variant<Move, Rest, Click, Swipe, TypeText, Key, Grant, Revoke, Setting, Snapshot, Wait>;

struct Script {
    std::vector<Step> steps;
};

// The step's name as the file writes it ("move", "rest", …).
const char* stepName(const Step& step);

}  // namespace sim::script
