// Two-pass layout: a parent proposes a size, the child answers the size it wants, and the parent
// then places it. Each node measures and places itself (nodes/); this is the cache of answers
// per element and the helpers the nodes share.
#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui::detail {

CGRect aligned(const CGRect& box, CGSize size, Alignment a) {
    double x = box.origin.x, y = box.origin.y;
    switch (a.horizontal) {
        case HorizontalAlignment::leading:
            break;
        case HorizontalAlignment::center:
            x += (box.size.width - size.width) / 2;
            break;
        case HorizontalAlignment::trailing:
            x += box.size.width - size.width;
            break;
    }
    switch (a.vertical) {
        case VerticalAlignment::top:
            break;
        case VerticalAlignment::center:
            y += (box.size.height - size.height) / 2;
            break;
        case VerticalAlignment::bottom:
            y += box.size.height - size.height;
            break;
    }
    return {{x, y}, size};
}

std::optional<double> minus(std::optional<double> v, double d) {
    if (!v) return v;
    return std::max(0.0, *v - d);
}

CGSize measure(Element& e, const ProposedSize& p) {
    const int held = std::min(e.cached, 4);
    for (int i = 0; i < held; ++i) {
        if (e.proposals[i] == p) return e.answers[i];
    }
    const CGSize z = e.node->measure(e, p);
    const int slot = e.cached % 4;
    e.proposals[slot] = p;
    e.answers[slot] = z;
    ++e.cached;
    return z;
}

void place(Element& e, const CGRect& rect) {
    e.frame = rect;
    e.node->place(e, rect);
}

}  // namespace platform::ui::detail
