// A picker: one of a list of options, shown as a segmented control (a click on a segment picks
// it) or a pop-up button (a click opens the menu of the options below it, with a check mark at
// the one picked; a click on an option picks it and closes the menu, a click on the button
// closes it). It reads and writes the picked option through a binding; disabled, a click does
// nothing.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class PickerStyle { segmented, menu };

// The picker over option titles (localizable keys); the binding holds the picked index (an
// index out of range picks none).
View picker(View label, Binding<std::size_t> selection, std::vector<std::string> titleKeys,
            PickerStyle style);

// The picker over options of any type compared by equality, each with its title.
template <class T>
View picker(View label, Binding<T> selection, std::vector<std::pair<T, std::string>> options,
            PickerStyle style) {
    std::vector<std::string> titles;
    std::vector<T> values;
    for (auto& [value, title] : options) {
        values.push_back(value);
        titles.push_back(title);
    }
    Binding<std::size_t> index(
        [selection, values] {
            const auto it = std::find(values.begin(), values.end(), selection.get());
            return static_cast<std::size_t>(it - values.begin());
        },
        [selection, values](std::size_t i) {
            if (i < values.size()) selection.set(values[i]);
        });
    return picker(std::move(label), std::move(index), std::move(titles), style);
}

}  // namespace platform::ui
