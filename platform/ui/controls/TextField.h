// A one-line text field bound to a string. A click focuses it (so does Tab, along the host's
// focus chain); while focused it edits: typed characters go in at the caret, Delete removes the
// character before it, the arrow keys move it by whole characters, and every edit writes the
// binding. Return submits (`onSubmit`, once per press); focus moving away ends editing and keeps
// the text. An optional focus binding follows the focus and, when the code sets it, moves it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace platform::ui {

struct TextFieldOptions {
    std::function<void()> onSubmit;
    std::optional<Binding<bool>> focused;
};

// `placeholderKey` is the localizable prompt shown while the text is empty.
View textField(std::string placeholderKey, Binding<std::string> text,
               TextFieldOptions options = {});

}  // namespace platform::ui
