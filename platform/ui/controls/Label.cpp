/*
 * Builds a six-point row of an accent-tinted system symbol followed by the title text.
 */
#include "platform/ui/controls/Label.h"

namespace platform::ui {

View label(std::string titleKey, std::string systemImageName) {
    return hStack(6, VerticalAlignment::center,
                  {systemImage(std::move(systemImageName)).foreground(Paint::accent()),
                   text(std::move(titleKey))});
}

}  // namespace platform::ui
