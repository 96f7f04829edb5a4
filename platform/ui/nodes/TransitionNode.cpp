// A transition: how the view enters and leaves when it is inserted or removed in an animated
// change. Inserted, it fades in from transparent along the animation in force.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class TransitionNode final : public Node {
  public:
    Transition transition;

    std::string kind(const Element&) const override { return "transition"; }
    void inspect(detail::Inspection& i, const Element&) const override {
        i.transition = transition;
        i.presentsOpacity = true;
    }
    void update(detail::BuildPass& pass, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        if (isNew && !pass.firstBuild && animation &&
            transition.kind != Transition::Kind::identity) {
            rec.opacity = detail::Track{0, 1, pass.now, animation};
            e.changeAnimation = animation;
        } else if (isNew) {
            rec.opacity = detail::Track{};
        }
        e.opacity = rec.opacity;
    }
    void draw(detail::DrawPass& pass, const Element& e) const override {
        detail::drawChildrenAtAlpha(pass, e, std::clamp(e.opacity.at(pass.now), 0.0, 1.0));
    }
};

}  // namespace

View View::transition(Transition transition) const {
    auto n = std::make_shared<TransitionNode>();
    n->transition = transition;
    return wrap(std::move(n));
}

}  // namespace platform::ui
