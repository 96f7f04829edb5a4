// A frame: fixed sides replace the proposal on those sides; the min / max form clamps the
// proposal it passes on and its own size, and without a proposal is as large as its content.
// The content is aligned in it. A frame that moves or resizes in an animated change is
// presented along the animation (not simulated: a frame inside another animated frame moves
// with both).
#include <cairo.h>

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
    bool animatesFrame() const override { return true; }

    // A frame on its way to a new place or size is drawn there: the content mapped from the
    // laid-out frame to the presented one.
    void draw(detail::DrawPass& pass, const Element& e) const override {
        const CGRect shown = detail::presentedFrame(e, pass.now);
        if (shown == e.frame || e.frame.size.width <= 0 || e.frame.size.height <= 0) {
            detail::drawChildren(pass, e);
            return;
        }
        cairo_save(pass.cr);
        cairo_translate(pass.cr, shown.origin.x, shown.origin.y);
        cairo_scale(pass.cr, shown.size.width / e.frame.size.width,
                    shown.size.height / e.frame.size.height);
        cairo_translate(pass.cr, -e.frame.origin.x, -e.frame.origin.y);
        detail::drawChildren(pass, e);
        cairo_restore(pass.cr);
    }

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
