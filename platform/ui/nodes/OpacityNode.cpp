// Opacity: the content drawn as one layer at the presented opacity, which follows the
// animation its last change was made in.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class OpacityNode final : public Node {
  public:
    double opacity = 1;

    std::string kind(const Element&) const override { return "opacity"; }
    void inspect(detail::Inspection& i, const Element&) const override {
        i.opacity = opacity;
        i.presentsOpacity = true;
    }
    void update(detail::BuildPass& pass, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        detail::animateTrack(pass, e, rec.opacity, e.opacity, opacity, isNew, animation);
    }
    void draw(detail::DrawPass& pass, const Element& e) const override {
        detail::drawChildrenAtAlpha(pass, e, std::clamp(e.opacity.at(pass.now), 0.0, 1.0));
    }
};

}  // namespace

View View::opacity(double opacity) const {
    auto n = std::make_shared<OpacityNode>();
    n->opacity = opacity;
    return wrap(std::move(n));
}

}  // namespace platform::ui
