// An offset: the content moved by a distance from where its parent placed it (its hit area
// too), the move presented along the animation of its last change.
#include <cairo.h>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class OffsetNode final : public Node {
  public:
    // The target distance moves the content in layout, so the hit area is always at the end of the
    // move.
    double x = 0, y = 0;

    std::string kind(const Element&) const override { return "offset"; }
    void inspect(detail::Inspection& i, const Element&) const override { i.offset = CGPoint{x, y}; }

    void update(detail::BuildPass& pass, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        detail::Track shownX, shownY;
        // Each axis is a separate animated track in the record, both started from the same
        // animation.
        detail::animateTrack(pass, e, rec.offsetX, shownX, x, isNew, animation);
        detail::animateTrack(pass, e, rec.offsetY, shownY, y, isNew, animation);
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        // The offset is applied to the rect before the default centring, so the content is centred
        // in the moved rect.
        const CGRect moved{{rect.origin.x + x, rect.origin.y + y}, rect.size};
        Node::place(e, moved);
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        // The children are already laid out at the target offset, so drawing shifts them by the
        // presented value less the target. Halfway through a move from 0 to 50, the presented 25
        // gives dx = -25. An element with no record is drawn unshifted.
        const double dx = e.record ? e.record->offsetX.at(pass.now) - x : 0;
        const double dy = e.record ? e.record->offsetY.at(pass.now) - y : 0;
        if (dx == 0 && dy == 0) {
            detail::drawChildren(pass, e);
            return;
        }
        cairo_save(pass.cr);
        cairo_translate(pass.cr, dx, dy);
        detail::drawChildren(pass, e);
        cairo_restore(pass.cr);
    }
};

}  // namespace

View View::offset(double x, double y) const {
    auto n = std::make_shared<OffsetNode>();
    n->x = x;
    n->y = y;
    return wrap(std::move(n));
}

}  // namespace platform::ui
