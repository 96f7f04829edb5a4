// A clip: the content drawn only inside a shape of its frame.
#include <cairo.h>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ClipNode final : public Node {
  public:
    Shape shape;

    std::string kind(const Element&) const override { return "clipShape"; }
    // The inspection records the shape, not the frame it is laid on.
    void inspect(detail::Inspection& i, const Element&) const override { i.clip = shape; }
    void draw(detail::DrawPass& pass, const Element& e) const override {
        // Save and restore limit the clip to this element's children. The shape is laid on the
        // element's own frame.
        cairo_save(pass.cr);
        detail::shapePath(pass.cr, shape, e.frame);
        cairo_clip(pass.cr);
        detail::drawChildren(pass, e);
        cairo_restore(pass.cr);
    }
};

}  // namespace

View View::clipShape(Shape shape) const {
    auto n = std::make_shared<ClipNode>();
    n->shape = shape;
    return wrap(std::move(n));
}

}  // namespace platform::ui
