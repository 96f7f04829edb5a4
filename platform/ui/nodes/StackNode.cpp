// Stacks: a row or column offers the length left to its least flexible children first, as the
// platform's stacks do (a child of higher layout priority before all others), spacers take what
// is left; a layered stack lays every child over the others. A row may align its children on
// the baseline of their first line of text.
#include <algorithm>
#include <cmath>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class StackNode final : public Node {
  public:
    Axis axis = Axis::vertical;
    double spacing = 8;
    Alignment alignment{};  // the cross axis of a stack; both axes of a layered stack
    bool layered = false;
    bool firstTextBaseline = false;  // a row aligned on its children's first baselines

    // A layered stack reports no axis, so a spacer inside it takes what it is offered on both axes
    // instead of acting as a stack spacer.
    std::optional<Axis> stackAxis() const override {
        return layered ? std::nullopt : std::optional<Axis>(axis);
    }
    bool isModifier() const override { return false; }
    bool inspectsThrough(const Element&) const override { return false; }
    std::string kind(const Element&) const override {
        if (layered) return "zStack";
        return axis == Axis::horizontal ? "hStack" : "vStack";
    }
    void inspect(detail::Inspection& i, const Element&) const override { i.spacing = spacing; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        // Every layer is offered the whole proposal; the stack is as wide as its widest child and
        // as tall as its tallest. With no children it is 0×0.
        if (layered) {
            CGSize out{};
            for (Element* kid : e.children) {
                const CGSize z = detail::measure(*kid, p);
                out = {std::max(out.width, z.width), std::max(out.height, z.height)};
            }
            return out;
        }
        return size(allocate(e, p));
    }

    void place(Element& e, const CGRect& rect) const override {
        const ProposedSize offered{rect.size.width, rect.size.height};
        if (layered) {
            // Each layer is measured again against the frame's size and aligned in the frame on
            // both axes.
            for (Element* kid : e.children)
                detail::place(*kid,
                              detail::aligned(rect, detail::measure(*kid, offered), alignment));
            return;
        }
        // Allocation is rerun against the frame's size, so the placed sizes match that offer
        // rather than the last measure.
        const auto sizes = allocate(e, offered);
        const bool horizontal = axis == Axis::horizontal;
        double along = horizontal ? rect.origin.x : rect.origin.y;
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            const CGSize z = sizes[i];
            // Each child gets a lane exactly its own length along the axis and the full cross
            // length. Only the cross part of the alignment therefore moves it.
            CGRect lane = horizontal ? CGRect{{along, rect.origin.y}, {z.width, rect.size.height}}
                                     : CGRect{{rect.origin.x, along}, {rect.size.width, z.height}};
            detail::place(*e.children[i], detail::aligned(lane, z, alignment));
            // For example, spacing 8 and widths 30 and 40 place the children at x = 0 and x = 38.
            along += (horizontal ? z.width : z.height) + spacing;
        }
        // Baseline alignment runs after the lanes are placed and overrides each child's vertical
        // position.
        if (horizontal && firstTextBaseline) alignBaselines(e, rect);
    }

    std::optional<double> firstBaseline(const Element& e) const override {
        if (layered || axis == Axis::horizontal) {
            for (const Element* kid : e.children) {
                // The first child in order that has a baseline decides it, moved into the stack's
                // own coordinates.
                if (auto b = kid->node->firstBaseline(*kid))
                    return *b + kid->frame.origin.y - e.frame.origin.y;
            }
            return std::nullopt;
        }
        return Node::firstBaseline(e);
    }

  private:
    // Moves each child with text so that its first baseline lies on the lowest one of the row,
    // and the row's content back to its top.
    void alignBaselines(Element& e, const CGRect& rect) const {
        std::vector<std::optional<double>> baselines;
        double line = 0;
        for (Element* kid : e.children) {
            auto b = kid->node->firstBaseline(*kid);
            if (b) line = std::max(line, *b);
            baselines.push_back(b);
        }
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            Element& kid = *e.children[i];
            CGRect f = kid.frame;
            // The largest baseline, but at least 0, is the line. For example, baselines 12 and 16
            // move the first child down 4 and leave the second at the top; children without text
            // stay at the top.
            f.origin.y = rect.origin.y + (baselines[i] ? line - *baselines[i] : 0);
            detail::place(kid, f);
        }
    }

    std::vector<CGSize> allocate(Element& e, const ProposedSize& p) const {
        const bool horizontal = axis == Axis::horizontal;
        const auto& kids = e.children;
        const std::size_t n = kids.size();
        auto main = [&](CGSize z) { return horizontal ? z.width : z.height; };
        auto propose = [&](std::optional<double> m) {
            return horizontal ? ProposedSize{m, p.height} : ProposedSize{p.width, m};
        };
        const std::optional<double> available = horizontal ? p.width : p.height;
        std::vector<CGSize> sizes(n);
        // Along an unbounded axis, every child gets the same offer and nothing is shared.
        if (!available || std::isinf(*available)) {
            for (std::size_t i = 0; i < n; ++i)
                sizes[i] = detail::measure(*kids[i], propose(available));
            return sizes;
        }
        // The spacing between children comes off first. For example, three children in 200 points
        // with spacing 8 leave 184.
        double remaining = *available - spacing * static_cast<double>(n ? n - 1 : 0);
        struct Offer {
            double priority, flexibility;
            std::size_t index;
        };
        std::vector<Offer> order;
        order.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Flexibility is how far a child's length can grow from an offer of zero to an
            // unbounded one. Flexible spacers count as infinitely flexible, so they come last
            // within their priority.
            double flexibility = kInfinity;
            if (!kids[i]->node->isFlexibleSpacer()) {
                const double low = main(detail::measure(*kids[i], propose(0.0)));
                const double high = main(detail::measure(*kids[i], propose(kInfinity)));
                flexibility = high - low;
            }
            order.push_back({kids[i]->node->layoutPriority(*kids[i]), flexibility, i});
        }
        // The sort puts higher priority first, then the less flexible child. A stable sort keeps
        // tied children in their original order.
        std::stable_sort(order.begin(), order.end(), [](const Offer& a, const Offer& b) {
            if (a.priority != b.priority) return a.priority > b.priority;
            return a.flexibility < b.flexibility;
        });
        // Children of a higher priority are offered what the lower ones need at least.
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = order[k].index;
            double reserved = 0;
            std::size_t sharing = 0;
            // The child and the later ones of its priority share equally what is left after the
            // minimum lengths of all lower-priority children are reserved.
            for (std::size_t j = k; j < order.size(); ++j) {
                if (order[j].priority == order[k].priority) {
                    ++sharing;
                } else {
                    reserved += main(detail::measure(*kids[order[j].index], propose(0.0)));
                }
            }
            // For example, with 184 left and two equal children, the first is offered 92. If it
            // takes 50, the second is offered 134. Offers floor at zero.
            const double offer =
                std::max(0.0, (remaining - reserved) / static_cast<double>(sharing));
            sizes[i] = detail::measure(*kids[i], propose(offer));
            // The remainder drops by what the child actually took, which may exceed its offer.
            remaining -= main(sizes[i]);
        }
        return sizes;
    }

    CGSize size(const std::vector<CGSize>& sizes) const {
        const bool horizontal = axis == Axis::horizontal;
        double along = 0, across = 0;
        for (const CGSize& z : sizes) {
            along += horizontal ? z.width : z.height;
            across = std::max(across, horizontal ? z.height : z.width);
        }
        // Spacing counts between every pair of children, including zero-length ones.
        if (!sizes.empty()) along += spacing * static_cast<double>(sizes.size() - 1);
        return horizontal ? CGSize{along, across} : CGSize{across, along};
    }
};

View makeStack(Axis axis, double spacing, Alignment alignment, bool layered, bool baseline,
               std::vector<View> children) {
    StackNode n;
    n.axis = axis;
    n.spacing = spacing;
    n.alignment = alignment;
    n.layered = layered;
    n.firstTextBaseline = baseline;
    return makeNode(std::move(n), std::move(children));
}

}  // namespace

View vStack(double spacing, HorizontalAlignment alignment, std::vector<View> children) {
    // In a column, the vertical part of the alignment has no effect because each lane fits its
    // child exactly.
    return makeStack(Axis::vertical, spacing, {alignment, VerticalAlignment::center}, false, false,
                     std::move(children));
}

View hStack(double spacing, VerticalAlignment alignment, std::vector<View> children) {
    return makeStack(Axis::horizontal, spacing, {HorizontalAlignment::center, alignment}, false,
                     false, std::move(children));
}

View hStackOnFirstBaseline(double spacing, std::vector<View> children) {
    // Children are first placed at the top of the row; the baseline pass then moves them down.
    return makeStack(Axis::horizontal, spacing,
                     {HorizontalAlignment::center, VerticalAlignment::top}, false, true,
                     std::move(children));
}

View zStack(Alignment alignment, std::vector<View> children) {
    // A layered stack's axis and spacing are not used in laying it out.
    return makeStack(Axis::vertical, 0, alignment, true, false, std::move(children));
}

// A group is a centred layered stack.
View group(std::vector<View> children) { return zStack(alignment::center, std::move(children)); }

}  // namespace platform::ui
