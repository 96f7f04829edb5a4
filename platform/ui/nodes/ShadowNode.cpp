// A shadow: the content's coverage blurred and painted in the shadow's colour, offset, under
// the content.
#include <cairo.h>

#include <cmath>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ShadowNode final : public Node {
  public:
    Shadow shadow;

    std::string kind(const Element&) const override { return "shadow"; }
    void inspect(detail::Inspection& i, const Element&) const override { i.shadow = shadow; }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        const RGBA colour = detail::resolved(shadow.paint, e.env);
        // The group clip reaches past the frame by three times the blur radius, plus the offset on
        // both axes, plus two points. For example, radius 4 and offset (2, -3) give 12 + 2 + 3 + 2
        // = 19.
        detail::clipForGroup(cr, e,
                             shadow.radius * 3 + std::abs(shadow.x) + std::abs(shadow.y) + 2);
        // The children are drawn once into a group. That one pattern is then both the source of
        // the shadow's mask and the content painted on top of the shadow.
        cairo_push_group(cr);
        detail::drawChildren(pass, e);
        cairo_pattern_t* content = cairo_pop_group(cr);
        // A fully transparent colour skips the mask and blur work; the content is still painted.
        if (colour.alpha > 0) paintShadow(cr, e, content, colour);
        cairo_set_source(cr, content);
        cairo_paint(cr);
        cairo_pattern_destroy(content);
        cairo_restore(cr);
    }

  private:
    void paintShadow(cairo_t* cr, const Element& e, cairo_pattern_t* content, RGBA colour) const {
        const double margin = shadow.radius * 3 + 2;
        const detail::DeviceBox box = detail::deviceBox(cr, e.frame, margin);
        // If the device box is empty or at least 8192 pixels on a side, no shadow is drawn, but
        // the caller still paints the content.
        if (box.width <= 0 || box.height <= 0 || box.width >= 8192 || box.height >= 8192) return;
        cairo_surface_t* mask =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
        cairo_t* m = cairo_create(mask);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The mask's pixel (0, 0) is the box's device corner. Applying the context's matrix after
        // the translation puts the content on the same device pixels it covers on `cr`.
        cairo_translate(m, -box.x, -box.y);
        cairo_transform(m, &matrix);
        cairo_set_source(m, content);
        cairo_paint(m);
        cairo_destroy(m);
        double dx = shadow.x, dy = shadow.y;
        // The offset becomes a device distance, so a scaled context scales the shadow's offset
        // too.
        cairo_user_to_device_distance(cr, &dx, &dy);
        double sigmaX = shadow.radius, sigmaY = 0;
        cairo_user_to_device_distance(cr, &sigmaX, &sigmaY);
        // The blur radius is the device length of a user-space vector of length `radius`, halved.
        // For example, radius 6 at scale 2 gives 12, and the blur gets 6.
        detail::blurSurface(mask, std::hypot(sigmaX, sigmaY) / 2);
        cairo_save(cr);
        // With the identity matrix, the mask is placed in device pixels at the box corner moved by
        // the offset.
        cairo_identity_matrix(cr);
        detail::setSource(cr, colour);
        cairo_mask_surface(cr, mask, box.x + dx, box.y + dy);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
};

}  // namespace

View View::shadow(Shadow shadow) const {
    auto n = std::make_shared<ShadowNode>();
    n->shadow = shadow;
    return wrap(std::move(n));
}

}  // namespace platform::ui
