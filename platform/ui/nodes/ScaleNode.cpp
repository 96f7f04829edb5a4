// A scale effect: the content drawn scaled about an anchor of its frame (its layout keeps the
// unscaled frame), presented along the animation of its last change.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ScaleNode final : public Node {
  public:
    double scale = 1;
    UnitPoint anchor{};

    std::string kind(const Element&) const override { return "scaleEffect"; }
    void inspect(detail::Inspection& i, const Element&) const override {
        i.scale = scale;
        i.presentsScale = true;
    }
    void update(detail::BuildPass& pass, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        detail::animateTrack(pass, e, rec.scale, e.scale, scale, isNew, animation);
    }
    void draw(detail::DrawPass& pass, const Element& e) const override {
        detail::drawChildrenScaled(pass, e, e.scale.at(pass.now),
                                   {e.frame.origin.x + e.frame.size.width * anchor.x,
                                    e.frame.origin.y + e.frame.size.height * anchor.y});
    }
};

}  // namespace

View View::scaleEffect(double scale, UnitPoint anchor) const {
    auto n = std::make_shared<ScaleNode>();
    n->scale = scale;
    n->anchor = anchor;
    return wrap(std::move(n));
}

}  // namespace platform::ui
