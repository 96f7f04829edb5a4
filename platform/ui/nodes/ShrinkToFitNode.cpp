// Shrink to fit: the content laid out at its ideal size and, when the width offered is less,
// drawn smaller about its centre with its proportions kept, so that it takes exactly the width
// offered (a label that must stay on one line and inside a narrow space). Never drawn larger.
#include <algorithm>
#include <cmath>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ShrinkToFitNode final : public Node {
  public:
    std::string kind(const Element&) const override { return "shrinkToFit"; }
    void inspect(detail::Inspection& i, const Element& e) const override {
        i.scale = e.scale.at({});
    }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        if (!e.child()) return {};
        const CGSize ideal = detail::measure(*e.child(), {});
        const double k = factor(ideal, p.width);
        return {ideal.width * k, ideal.height * k};
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        const CGSize ideal = detail::measure(*e.child(), {});
        const double k = factor(ideal, rect.size.width);
        e.scale = detail::Track::resting(k);
        // At its ideal size, centred on the frame; drawing scales it into the frame.
        const CGPoint centre{rect.origin.x + rect.size.width / 2,
                             rect.origin.y + rect.size.height / 2};
        detail::place(*e.child(),
                      {{centre.x - ideal.width / 2, centre.y - ideal.height / 2}, ideal});
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        detail::drawChildrenScaled(pass, e, e.scale.at({}),
                                   {e.frame.origin.x + e.frame.size.width / 2,
                                    e.frame.origin.y + e.frame.size.height / 2});
    }

  private:
    // The scale that brings `ideal` within `width` (1 when it fits or nothing limits it).
    static double factor(CGSize ideal, std::optional<double> width) {
        if (!width || !std::isfinite(*width) || ideal.width <= 0 || *width >= ideal.width) return 1;
        return std::max(0.0, *width) / ideal.width;
    }
};

}  // namespace

View View::shrinkToFit() const { return wrap(std::make_shared<ShrinkToFitNode>()); }

}  // namespace platform::ui
