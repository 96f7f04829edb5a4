// The script's steps that need the machine's pointer and key input beyond a move of the pointer:
// a click, a trackpad swipe, typed text and a key. This file is the one place where the runner
// (ScriptRunner.h) meets the machine's input: each step is played by a person at the machine
// (sim/input/Person.h) through the input dispatcher, so it arrives the way a person's does.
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
