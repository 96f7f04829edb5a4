// Shapes (rectangle, rounded rectangle, circle, capsule) filled with a paint or a material and
// stroked on or inside their edge, and colours (a rectangle that fills what it is offered). A
// shape takes the pointer where it paints: a stroke without a fill only along its line, so that
// a border laid over a card leaves the card's buttons reachable. A changed paint or outline is
// animated as intent with the animation in force.
#include <cairo.h>

#include <algorithm>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ShapeNode final : public Node {
  public:
    detail::ShapeFacts facts;
    bool isColor = false;  // made by color(): fills what it is offered

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return isColor ? "color" : "shape"; }
    void inspect(detail::Inspection& i, const Element&) const override {
        i.shape = &facts;
        i.content = true;
    }

    void update(detail::BuildPass&, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        // `rec.shape` keeps the previous shape node of this element. A change of fill, stroke or
        // shape (but not of material) on an existing element takes the animation in force.
        const auto* before = rec.shape ? dynamic_cast<const ShapeNode*>(rec.shape.get()) : nullptr;
        if (!isNew && before &&
            !(before->facts.fill == facts.fill && before->facts.stroke == facts.stroke &&
              before->facts.shape == facts.shape))
            e.changeAnimation = animation;
        // The current node is stored so that the next update compares against it.
        rec.shape = e.node;
    }

    CGSize measure(Element&, const ProposedSize& p) const override {
        // An axis left unspecified gets 10. Otherwise the shape takes exactly what it is offered.
        return {p.width.value_or(10), p.height.value_or(10)};
    }

    bool hitsItself(const Element& e, CGPoint p) const override {
        // A fill counts as clear when it is absent, the clear token, or at zero or negative
        // opacity.
        const bool clearFill = !facts.fill || facts.fill->tokenValue() == Paint::Token::clear ||
                               facts.fill->opacityValue() <= 0;
        // A visible fill or a material takes hits anywhere the frame's rectangle is hit, rounded
        // corners included.
        if (!clearFill || facts.material) return true;
        if (!facts.stroke) return false;
        // A stroke alone is hit in a band of half its width plus one point inside each frame edge.
        // For example, width 4 on a frame spanning 0 to 100 is hit where x < 3 or x > 97 (and
        // likewise on y).
        const double band = facts.stroke->width / 2 + 1;
        const CGRect& f = e.frame;
        return p.x < f.origin.x + band || p.y < f.origin.y + band ||
               p.x > f.origin.x + f.size.width - band || p.y > f.origin.y + f.size.height - band;
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        // Material, fill and stroke are painted in that order, each over the one before.
        if (facts.material) drawMaterial(cr, e, *facts.material, pass.backdrop);
        if (facts.fill) {
            detail::shapePath(cr, facts.shape, e.frame);
            detail::setSource(cr, detail::resolved(*facts.fill, e.env));
            cairo_fill(cr);
        }
        if (facts.stroke) {
            const Stroke& st = *facts.stroke;
            CGRect rect = e.frame;
            Shape shape = facts.shape;
            // An inside stroke's path is inset by half the width, so its outer edge lies on the
            // frame. For example, a 100×40 frame with width 4 gives a 96×36 path starting 2 points
            // in; sizes floor at zero.
            if (st.placement == StrokePlacement::inside) {
                const double h = st.width / 2;
                rect = {{rect.origin.x + h, rect.origin.y + h},
                        {std::max(0.0, rect.size.width - st.width),
                         std::max(0.0, rect.size.height - st.width)}};
                // The corner radius shrinks by the same half width so the stroke's curves stay
                // concentric with the frame's; for example, 10 becomes 8.
                if (shape.kind == ShapeKind::roundedRectangle)
                    shape.cornerRadius = std::max(0.0, shape.cornerRadius - h);
            }
            detail::shapePath(cr, shape, rect);
            detail::setSource(cr, detail::resolved(st.paint, e.env));
            cairo_set_line_width(cr, st.width);
            cairo_set_miter_limit(cr, st.miterLimit);
            cairo_stroke(cr);
        }
    }

  private:
    // Materials blur the backdrop under their shape and tint it.
    void drawMaterial(cairo_t* cr, const Element& e, Material material,
                      const Backdrop* backdrop) const;
};

void ShapeNode::drawMaterial(cairo_t* cr, const Element& e, Material material,
                             const Backdrop* backdrop) const {
    // The look depends on the environment's colour scheme as well as the material.
    const MaterialLook look = lookOf(material, e.env.scheme);
    cairo_save(cr);
    detail::shapePath(cr, facts.shape, e.frame);
    cairo_clip(cr);
    if (backdrop && backdrop->image) {
        // The sampled box is grown by twice the blur radius so that the blur near the shape's
        // edges draws on pixels outside it.
        const detail::DeviceBox box = detail::deviceBox(cr, e.frame, look.blurRadius * 2);
        if (box.width > 0 && box.height > 0 && box.width < 8192 && box.height < 8192) {
            cairo_surface_t* source = surfaceFromImage(backdrop->image);
            cairo_surface_t* region =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
            cairo_t* r = cairo_create(region);
            // The backdrop's pixels for this device box: the host sits at `origin` in it.
            cairo_set_source_surface(r, source, -(backdrop->origin.x * backdrop->scale + box.x),
                                     -(backdrop->origin.y * backdrop->scale + box.y));
            cairo_paint(r);
            cairo_destroy(r);
            // The blur radius is turned into backdrop pixels by the backdrop's scale and halved,
            // as the shadow's is.
            detail::blurSurface(region, look.blurRadius * backdrop->scale / 2);
            cairo_save(cr);
            // The region was cut in device pixels, so it is painted with the identity matrix at
            // the box corner; the shape clip still applies.
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, region, box.x, box.y);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(region);
            cairo_surface_destroy(source);
        }
        detail::setSource(cr, look.tint);
    } else {
        RGBA tint = look.tint;
        // Without a backdrop image, the tint alone must cover, so its alpha rises by 0.3, capped
        // at 1. For example, 0.5 becomes 0.8.
        tint.alpha = std::min(1.0, tint.alpha + 0.3);
        detail::setSource(cr, tint);
    }
    // This paints the tint over the whole clipped shape, on top of the blurred backdrop when there
    // is one.
    cairo_paint(cr);
    cairo_restore(cr);
}

// Each public constructor sets exactly one of fill, material or stroke.
View makeShape(Shape shape, std::optional<Paint> fill, std::optional<Material> material,
               std::optional<Stroke> stroke, bool isColor = false) {
    ShapeNode n;
    n.facts = {shape, fill, material, stroke};
    n.isColor = isColor;
    return makeNode(std::move(n));
}

}  // namespace

View Shape::fill(Paint paint) const { return makeShape(*this, paint, {}, {}); }

View Shape::fill(Material material) const { return makeShape(*this, {}, material, {}); }

View Shape::stroke(Paint paint, double width, double miterLimit) const {
    // A centred stroke runs along the frame's edge, half its width outside the frame.
    return makeShape(*this, {}, {}, Stroke{paint, width, StrokePlacement::centered, miterLimit});
}

View Shape::strokeBorder(Paint paint, double width, double miterLimit) const {
    return makeShape(*this, {}, {}, Stroke{paint, width, StrokePlacement::inside, miterLimit});
}

// A colour is a filled rectangle flagged so it reports its kind as "color".
View color(Paint paint) { return makeShape(Shape::rectangle(), paint, {}, {}, true); }

}  // namespace platform::ui
