// Between cairo image surfaces and the platform's images (premultiplied BGRA both ways, which
// is cairo's ARGB32 in memory on this little-endian machine).
#pragma once

#include "platform/cf/Image.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

// The surface's pixels as an image; null for an empty or failed surface.
platform::cf::ImageRef imageFromSurface(cairo_surface_t* surface);
// A new surface holding the image's pixels (the caller destroys it); null for a null image.
cairo_surface_t* surfaceFromImage(const platform::cf::ImageRef& image);

}  // namespace platform::ui
