// A label: a system symbol before a localizable title, as menus, buttons and form rows show
// them.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

View label(std::string titleKey, std::string systemImageName);

}  // namespace platform::ui
