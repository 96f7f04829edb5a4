// The script's steps that need the machine's pointer and key input beyond a move of the pointer:
// a click, a trackpad swipe, typed text and a key. This file is the one place where the runner
// (ScriptRunner.h) meets the machine's input, so that those steps are played the way a person's
// input arrives. Until the machine has that input (mouse-ups, scroll phases and keys are not
// simulated, see SimEvents.h), each of them answers why it cannot be played; a script that uses
// them still loads and checks whole.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "sim/script/Script.h"

namespace sim {
class World;
}

namespace sim::script {

struct InputContext {
    World& world;
    // Lets virtual time pass between the events of a step.
    const std::function<void(std::chrono::nanoseconds)>& wait;
};

// Each answers nothing when the step was played, else why it was not.
std::optional<std::string> play(const InputContext& input, const Click& step);
std::optional<std::string> play(const InputContext& input, const Swipe& step);
std::optional<std::string> play(const InputContext& input, const TypeText& step);
std::optional<std::string> play(const InputContext& input, const Key& step);

}  // namespace sim::script
