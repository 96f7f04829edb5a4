/*
 * Plays a Script with std::visit over a Player that has one overload per step type. Each overload
 * acts on the World, lets time pass through the host's wait, and answers either a timeline line or
 * a reason. Clicks, swipes, typing and keys go to ScriptInput's play functions. playScript stamps
 * each line with the time from the run's start to the step's start, and stops at the first reason.
 */
#include "sim/script/ScriptRunner.h"

#include <cstdio>
#include <system_error>
#include <type_traits>

#include "platform/cf/Boolean.h"
#include "platform/runtime/Clock.h"
#include "sim/DesktopPicture.h"
#include "sim/WindowDrawing.h"
#include "sim/World.h"
#include "sim/input/Input.h"
#include "sim/script/ScriptInput.h"

namespace sim::script {

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;

constexpr const char* kWindowManagerDomain = "com.apple.WindowManager";
constexpr const char* kStageManagerKey = "GloballyEnabled";

// Formats to millisecond precision, so 600 ms becomes "0.600 s".
std::string seconds(std::chrono::nanoseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
}

// Any value other than accessibility is named screen recording.
const char* permissionName(Permission p) {
    return p == Permission::accessibility ? "accessibility" : "screen recording";
}

void setPermission(World& world, Permission p, bool granted) {
    if (p == Permission::accessibility) {
        world.permissions().setAccessibilityEnabled(granted);
    } else {
        world.permissions().setScreenCaptureGranted(granted);
    }
}

// Only values equal to the shared true and false objects read as true or false; a number or a
// string reads as "set".
std::string describeValue(const cf::TypeRef& value) {
    if (!value) return "removed";
    if (value == cf::booleanTrue()) return "true";
    if (value == cf::booleanFalse()) return "false";
    return "set";
}

// Plays one step; answers its line of the timeline, or why it could not be played.
class Player {
  public:
    Player(World& world, const ScriptHost& host) : world_(world), host_(host) {}

    std::expected<std::string, std::string> operator()(const Move& s) {
        world_.input().movePointer(s.to);
        // The zero wait runs whatever the move made due before the line is answered.
        host_.wait(std::chrono::nanoseconds(0));
        return "move to " + cg::describe(s.to);
    }
    std::expected<std::string, std::string> operator()(const Rest& s) {
        world_.input().movePointer(s.at);
        host_.wait(s.duration);
        return "rest at " + cg::describe(s.at) + " for " + seconds(s.duration);
    }
    std::expected<std::string, std::string> operator()(const Click& s) {
        return input(s, "click at " + cg::describe(s.at));
    }
    std::expected<std::string, std::string> operator()(const Swipe& s) {
        return input(s, std::string("swipe ") +
                            (s.direction == SwipeDirection::up ? "up" : "down") + " over " +
                            cg::describe(s.at));
    }
    std::expected<std::string, std::string> operator()(const TypeText& s) {
        return input(s, "type \"" + s.text + "\"");
    }
    std::expected<std::string, std::string> operator()(const Key& s) {
        static constexpr const char* kNames[] = {"Return", "Tab", "Escape"};
        // Indexed by KeyName, so this table must follow that enum's order.
        return input(s, std::string("key ") + kNames[static_cast<int>(s.key)]);
    }
    std::expected<std::string, std::string> operator()(const Grant& s) {
        setPermission(world_, s.permission, true);
        host_.wait(std::chrono::nanoseconds(0));
        return std::string("grant ") + permissionName(s.permission);
    }
    std::expected<std::string, std::string> operator()(const Revoke& s) {
        setPermission(world_, s.permission, false);
        host_.wait(std::chrono::nanoseconds(0));
        return std::string("revoke ") + permissionName(s.permission);
    }
    std::expected<std::string, std::string> operator()(const Setting& s) {
        // The window manager follows its own switch: Stage Manager turns on or off with it.
        const bool stageSwitch = s.domain == kWindowManagerDomain && s.key == kStageManagerKey &&
                                 (s.value == cf::booleanTrue() || s.value == cf::booleanFalse());
        if (stageSwitch) {
            world_.stageManager().setEnabled(s.value == cf::booleanTrue());
        } else {
            world_.preferences().set(s.domain, s.key, s.value);
        }
        host_.wait(std::chrono::nanoseconds(0));
        return "setting " + s.domain + " " + s.key + " " + describeValue(s.value);
    }
    std::expected<std::string, std::string> operator()(const Snapshot& s) {
        std::error_code error;
        // A failure to create the folder is ignored here and shows up as writePNG's failure below.
        std::filesystem::create_directories(host_.snapshots, error);
        DesktopPictureOptions options;
        options.pointer = world_.input().pointer();
        // Tiles are passed only while Stage Manager is on, so a snapshot taken with it off has no
        // strip.
        if (world_.stageManager().enabled()) {
            for (const StageTile& tile : world_.stageManager().tiles())
                options.strip.push_back({tile.frame, tile.windows});
        }
        const auto path = host_.snapshots / s.file;
        if (!writePNG(drawDesktop(world_, options), path))
            return std::unexpected("cannot write " + path.string());
        return "snapshot " + s.file;
    }
    std::expected<std::string, std::string> operator()(const Wait& s) {
        host_.wait(s.duration);
        return "wait " + seconds(s.duration);
    }

  private:
    template <class InputStep>
    std::expected<std::string, std::string> input(const InputStep& step, std::string line) {
        // The wait is held by reference, so host_ must outlive the call.
        const InputContext context{world_, host_.wait};
        if (auto refused = play(context, step)) return std::unexpected(*refused);
        return line;
    }

    World& world_;
    const ScriptHost& host_;
};

}  // namespace

ScriptRun playScript(World& world, const Script& script, const ScriptHost& host) {
    ScriptRun run;
    const auto start = platform::runtime::now();
    Player player(world, host);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const auto began = platform::runtime::now();
        auto played = std::visit(player, script.steps[i]);
        if (!played) {
            // The reason is prefixed with the step's index and name; no line is added for that
            // step and later steps are not played.
            run.error = "step " + std::to_string(i) + " (" + stepName(script.steps[i]) +
                        "): " + played.error();
            break;
        }
        // A line shows when its step began, so the length of a 0.6 s rest appears only in the next
        // line's stamp.
        run.lines.push_back("+" + seconds(began - start) + "  " + *played);
    }
    return run;
}

const char* stepName(const Step& step) {
    static constexpr const char* kNames[] = {"move",    "rest",     "click", "swipe",
                                             "type",    "key",      "grant", "revoke",
                                             "setting", "snapshot", "wait"};
    // The names follow the variant's alternative order; the assert catches a step type added
    // without a name.
    static_assert(std::size(kNames) == std::variant_size_v<Step>);
    return kNames[step.index()];
}

}  // namespace sim::script
