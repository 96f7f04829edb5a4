// The system symbols the application names, drawn as vector paths in a square box (a symbol is
// as tall as its font is large): "xmark", "minus", "plus", the two diagonal arrow pairs
// ("arrow.up.left.and.arrow.down.right" outward, "arrow.down.right.and.arrow.up.left" inward),
// "checkmark.circle.fill", "exclamationmark.triangle.fill" (the warning), "lock.fill",
// "record.circle.fill", "square.stack.3d.up", "accessibility", "gearshape", "xmark.circle.fill",
// "exclamationmark.circle.fill", "rectangle.on.rectangle" and "lock.shield".
// Strokes get heavier with the font's weight. An unknown name draws nothing.
#pragma once

#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Paint.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

bool isKnownSymbol(std::string_view name);
// Draws `name` into `box` in `colour`; false for an unknown name.
bool drawSymbol(cairo_t* cr, std::string_view name, const CGRect& box, RGBA colour,
                FontWeight weight);

}  // namespace platform::ui
