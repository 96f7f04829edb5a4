// A scroll handler: scroll-wheel and trackpad events over the view, with their phases.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ScrollNode final : public Node {
  public:
    std::function<void(const ScrollEvent&)> action;

    std::string kind(const Element&) const override { return "onScroll"; }
    bool handlesScroll() const override { return true; }
    void scroll(const ScrollEvent& event) const override {
        if (action) action(event);
    }
};

}  // namespace

View View::onScroll(std::function<void(const ScrollEvent&)> action) const {
    auto n = std::make_shared<ScrollNode>();
    n->action = std::move(action);
    return wrap(std::move(n));
}

}  // namespace platform::ui
