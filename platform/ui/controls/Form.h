// A form in the grouped style: sections one under the other, each with an optional header
// above and footer below a rounded group of rows divided by hairlines. A row is usually a
// control with its label leading and its value trailing (`labeledContent`).
#pragma once

#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

View form(std::vector<View> sections);
View section(View header, std::vector<View> rows, View footer = View());
// A row: `label` leading, `content` trailing.
View labeledContent(View label, View content);

}  // namespace platform::ui
