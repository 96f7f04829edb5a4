// An animation modifier: changes below it that follow a change of its value are made with its
// animation.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class AnimationNode final : public Node {
  public:
    std::optional<Animation> animation;
    ErasedValue value;

    std::string kind(const Element&) const override { return "animation"; }
    void update(detail::BuildPass&, Element&, detail::Record& rec, bool isNew,
                std::optional<Animation>& inForce) const override {
        if (!isNew && !(rec.animationValue == value)) inForce = animation;
        rec.animationValue = value;
    }
};

}  // namespace

View View::animationFor(std::optional<Animation> animation, ErasedValue value) const {
    auto n = std::make_shared<AnimationNode>();
    n->animation = std::move(animation);
    n->value = std::move(value);
    return wrap(std::move(n));
}

}  // namespace platform::ui
