// Layout priority: in a stack, a child of higher priority is offered the length left before
// the others, less what they need at least.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class LayoutPriorityNode final : public Node {
  public:
    double priority = 0;

    std::string kind(const Element&) const override { return "layoutPriority"; }
    double layoutPriority(const Element&) const override { return priority; }
};

}  // namespace

View View::layoutPriority(double priority) const {
    auto n = std::make_shared<LayoutPriorityNode>();
    n->priority = priority;
    return wrap(std::move(n));
}

}  // namespace platform::ui
