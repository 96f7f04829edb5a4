// A toggle: a label and an on/off control that a click flips, drawn as a switch (the label
// leading, the switch trailing) or a checkbox (the box before the label). It reads and writes
// its value through a binding; disabled, it is dimmed and a click does nothing.
#pragma once

#include <string>

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class ToggleStyle { switchStyle, checkbox };

View toggle(View label, Binding<bool> isOn, ToggleStyle style = ToggleStyle::switchStyle);
// With a localizable title.
View toggle(std::string titleKey, Binding<bool> isOn, ToggleStyle style = ToggleStyle::switchStyle);

}  // namespace platform::ui
