// A tap handler: a click released over the view runs its action (unless disabled).
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class TapNode final : public Node {
  public:
    std::function<void()> action;
    int count = 1;

    std::string kind(const Element&) const override { return "onTapGesture"; }
    bool isTappable() const override { return true; }
    void tap(Element&, CGPoint) const override {
        if (action) action();
    }
};

}  // namespace

View View::onTapGesture(std::function<void()> action, int count) const {
    auto n = std::make_shared<TapNode>();
    n->action = std::move(action);
    n->count = count;
    return wrap(std::move(n));
}

}  // namespace platform::ui
