// Between cairo image surfaces and the platform's images (premultiplied BGRA both ways, which
// is cairo's ARGB32 in memory on this little-endian machine), and the rounded-rectangle path
// that views and the desktop picture share.
#pragma once

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace platform::ui {

// The surface's pixels as an image; null for an empty or failed surface.
platform::cf::ImageRef imageFromSurface(cairo_surface_t* surface);
// A new surface holding the image's pixels (the caller destroys it); null for a null image.
cairo_surface_t* surfaceFromImage(const platform::cf::ImageRef& image);
// Adds a closed sub-path of `rect` with corners of `radius` (clamped to half the shorter side).
void roundedRectanglePath(cairo_t* cr, const platform::cg::CGRect& rect, double radius);

}  // namespace platform::ui
