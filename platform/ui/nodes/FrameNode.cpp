// A frame: fixed sides replace the proposal on those sides; the min / max form clamps the
// proposal it passes on and its own size, and without a proposal is as large as its content.
// The content is aligned in it.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// One axis of a flexible frame.
double flexibleAxis(std::optional<double> proposal, double child, std::optional<double> low,
                    std::optional<double> high) {
    double r = proposal ? *proposal : child;
    if (proposal) {
        if (!high) r = std::min(r, child);
        if (!low) r = std::max(r, child);
    }
    if (low) r = std::max(r, *low);
    if (high) r = std::min(r, *high);
    return r;
}

std::optional<double> clampProposal(std::optional<double> p, std::optional<double> low,
                                    std::optional<double> high) {
    if (!p) return p;
    double r = *p;
    if (low) r = std::max(r, *low);
    if (high) r = std::min(r, *high);
    return r;
}

class FrameLayoutNode final : public Node {
  public:
    FrameNode f;

    std::string kind(const Element&) const override { return "frame"; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        if (!isFlexible()) {
            const ProposedSize childProposal{f.width ? f.width : p.width,
                                             f.height ? f.height : p.height};
            const CGSize z = e.child() ? detail::measure(*e.child(), childProposal) : CGSize{};
            return {f.width.value_or(z.width), f.height.value_or(z.height)};
        }
        const CGSize z = e.child() ? detail::measure(*e.child(), childProposal(p)) : CGSize{};
        return {flexibleAxis(p.width, z.width, f.minWidth, f.maxWidth),
                flexibleAxis(p.height, z.height, f.minHeight, f.maxHeight)};
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        ProposedSize proposal{rect.size.width, rect.size.height};
        if (isFlexible()) proposal = childProposal(proposal);
        detail::place(*e.child(),
                      detail::aligned(rect, detail::measure(*e.child(), proposal), f.alignment));
    }

  private:
    bool isFlexible() const { return f.minWidth || f.maxWidth || f.minHeight || f.maxHeight; }
    ProposedSize childProposal(const ProposedSize& p) const {
        return {clampProposal(p.width, f.minWidth, f.maxWidth),
                clampProposal(p.height, f.minHeight, f.maxHeight)};
    }
};

}  // namespace

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    FrameNode f;
    f.width = width;
    f.height = height;
    f.alignment = alignment;
    return frame(f);
}

View View::frame(FrameNode frame) const {
    auto n = std::make_shared<FrameLayoutNode>();
    n->f = frame;
    return wrap(std::move(n));
}

}  // namespace platform::ui
