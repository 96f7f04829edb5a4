/*
 * Plays clicks, swipes, typed text and keys. Each step builds a Person from the world and the
 * caller's wait, then drives that Person or the world's input dispatcher. Every play here answers
 * nothing, so none of them reports a refusal.
 */
#include "sim/script/ScriptInput.h"

#include "platform/ui/KeyEvent.h"
#include "sim/World.h"
#include "sim/input/Input.h"
#include "sim/input/Person.h"

namespace sim::script {

namespace {

// A fresh Person is built for every step from the same world and wait.
Person personAt(const InputContext& input) { return Person(input.world, input.wait); }

// Maps the script's button onto the machine's; the trailing return covers a value outside the
// enum.
sim::MouseButton machineButton(MouseButton button) {
    switch (button) {
        case MouseButton::left: return sim::MouseButton::left;
        case MouseButton::right: return sim::MouseButton::right;
        case MouseButton::other: return sim::MouseButton::other;
    }
    return sim::MouseButton::left;
}

}  // namespace

std::optional<std::string> play(const InputContext& input, const Click& step) {
    // A zero-length rest puts the pointer at `at` first, so both the down and the up land there.
    personAt(input).rest(step.at, std::chrono::nanoseconds(0));
    const auto button = machineButton(step.button);
    input.world.input().mouseDown(button);
    // A zero wait after each edge runs what is due now, so observers see the down before the up.
    input.wait(std::chrono::nanoseconds(0));
    input.world.input().mouseUp(button);
    input.wait(std::chrono::nanoseconds(0));
    return std::nullopt;
}

std::optional<std::string> play(const InputContext& input, const Swipe& step) {
    personAt(input).swipe(step.at,
                          step.direction == SwipeDirection::up ? sim::SwipeDirection::up
                                                               : sim::SwipeDirection::down,
                          step.distance);
    return std::nullopt;
}

std::optional<std::string> play(const InputContext& input, const TypeText& step) {
    personAt(input).type(step.text);
    return std::nullopt;
}

std::optional<std::string> play(const InputContext& input, const Key& step) {
    namespace ui = platform::ui;
    // Both tables are indexed by enum value, so they must follow the order of KeyName and
    // Modifier; {shift, command} ORs in kFlags[0] and kFlags[3].
    static constexpr std::uint16_t kCodes[] = {ui::keycode::returnKey, ui::keycode::tab,
                                               ui::keycode::escape};
    static constexpr std::uint32_t kFlags[] = {ui::KeyModifierShift, ui::KeyModifierControl,
                                               ui::KeyModifierOption, ui::KeyModifierCommand};
    std::uint32_t flags = 0;
    for (const Modifier m : step.modifiers) flags |= kFlags[static_cast<int>(m)];
    personAt(input).press(kCodes[static_cast<int>(step.key)], flags);
    return std::nullopt;
}

}  // namespace sim::script
