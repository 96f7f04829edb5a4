// A key press as the view host receives it: the characters it types, the key's hardware code
// and the modifier keys held. The simulated machine's input dispatcher hands one to the window
// whose content has the keyboard; the host gives it to the focused view.
#pragma once

#include <cstdint>
#include <string>

namespace platform::ui {

// Modifier keys, as bits of `KeyEvent::modifierFlags` (the platform's device-independent bits).
enum KeyModifierFlag : std::uint32_t {
    KeyModifierShift = 1u << 17,
    KeyModifierControl = 1u << 18,
    KeyModifierOption = 1u << 19,
    KeyModifierCommand = 1u << 20,
};

// Hardware key codes of the keys the views treat specially.
namespace keycode {
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t deleteBackward = 51;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
}  // namespace keycode

struct KeyEvent {
    std::string characters{};  // UTF-8; empty for keys that type nothing
    std::uint16_t keyCode = 0;
    std::uint32_t modifierFlags = 0;

    bool has(KeyModifierFlag flag) const { return (modifierFlags & flag) != 0; }
};

}  // namespace platform::ui
