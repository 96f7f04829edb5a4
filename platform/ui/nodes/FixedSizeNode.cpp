// Fixed size: the content at its ideal size on the chosen axes, whatever it is offered there
// (a text that is never cut or wrapped).
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class FixedSizeNode final : public Node {
  public:
    bool horizontal = true, vertical = true;

    std::string kind(const Element&) const override { return "fixedSize"; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        return e.child() ? detail::measure(*e.child(), ideal(p)) : CGSize{};
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        const CGSize z = detail::measure(*e.child(), ideal({rect.size.width, rect.size.height}));
        detail::place(*e.child(), {rect.origin, z});
    }

  private:
    ProposedSize ideal(const ProposedSize& p) const {
        return {horizontal ? std::nullopt : p.width, vertical ? std::nullopt : p.height};
    }
};

}  // namespace

View View::fixedSize(bool horizontal, bool vertical) const {
    auto n = std::make_shared<FixedSizeNode>();
    n->horizontal = horizontal;
    n->vertical = vertical;
    return wrap(std::move(n));
}

}  // namespace platform::ui
