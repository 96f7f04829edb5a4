// A hover handler: told when the pointer enters the view and when it leaves.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class HoverNode final : public Node {
  public:
    std::function<void(bool)> action;

    std::string kind(const Element&) const override { return "onHover"; }
    bool handlesHover() const override { return true; }
    void hover(bool inside) const override {
        if (action) action(inside);
    }
};

}  // namespace

View View::onHover(std::function<void(bool)> action) const {
    auto n = std::make_shared<HoverNode>();
    n->action = std::move(action);
    return wrap(std::move(n));
}

}  // namespace platform::ui
