// A spacer: in a stack, the length the stack has left along its axis (at least its minimum)
// or exactly its fixed length; elsewhere, what it is offered on both axes.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class SpacerNode final : public Node {
  public:
    double minLength = 0;
    std::optional<double> fixedLength;  // a spacer of exactly this length along the stack

    bool isFlexibleSpacer() const override { return !fixedLength; }
    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "spacer"; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        const auto axis = e.parent ? e.parent->node->stackAxis() : std::nullopt;
        auto length = [&](std::optional<double> offer) {
            if (fixedLength) return *fixedLength;
            return std::max(minLength, offer.value_or(minLength));
        };
        if (axis) {
            return *axis == Axis::horizontal ? CGSize{length(p.width), 0}
                                             : CGSize{0, length(p.height)};
        }
        return {length(p.width), length(p.height)};
    }
};

View makeSpacer(double minLength, std::optional<double> fixedLength) {
    SpacerNode n;
    n.minLength = minLength;
    n.fixedLength = fixedLength;
    return makeNode(std::move(n));
}

}  // namespace

View spacer(double minLength) { return makeSpacer(minLength, std::nullopt); }
View fixedSpacer(double length) { return makeSpacer(length, length); }

}  // namespace platform::ui
