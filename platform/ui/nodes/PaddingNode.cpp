// Padding: the content is proposed the size less the insets and placed inside them.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class PaddingNode final : public Node {
  public:
    EdgeInsets insets;

    std::string kind(const Element&) const override { return "padding"; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        const EdgeInsets& in = insets;
        const CGSize z =
            e.child()
                ? detail::measure(*e.child(), {detail::minus(p.width, in.leading + in.trailing),
                                               detail::minus(p.height, in.top + in.bottom)})
                : CGSize{};
        return {z.width + in.leading + in.trailing, z.height + in.top + in.bottom};
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        const EdgeInsets& in = insets;
        const CGRect inner{{rect.origin.x + in.leading, rect.origin.y + in.top},
                           {std::max(0.0, rect.size.width - in.leading - in.trailing),
                            std::max(0.0, rect.size.height - in.top - in.bottom)}};
        detail::place(*e.child(),
                      detail::aligned(
                          inner, detail::measure(*e.child(), {inner.size.width, inner.size.height}),
                          alignment::center));
    }
};

}  // namespace

View View::padding(std::uint8_t edges, double length) const {
    return padding(EdgeInsets::on(edges, length));
}

View View::padding(EdgeInsets insets) const {
    auto n = std::make_shared<PaddingNode>();
    n->insets = insets;
    return wrap(std::move(n));
}

}  // namespace platform::ui
