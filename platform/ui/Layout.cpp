// Two-pass layout: a parent proposes a size, the child answers the size it wants, and the parent
// then places it. Each node measures and places itself (nodes/); this is the cache of answers
// per element and the helpers the nodes share.
#include <algorithm>

#include "platform/runtime/Runtime.h"
#include "platform/ui/Element.h"

namespace platform::ui::detail {

// Places a child of `size` in `box`, offset by the alignment of each axis. A child larger than the
// box gets a negative offset and, when centred, overhangs evenly on both sides. Example: for a box
// at x 0 with width 100 and a size of width 40, leading gives x 0, center gives 30 and trailing
// gives 60.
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

// Shrinks a proposed dimension by `d` (such as padding) without going below zero; an unspecified
// dimension stays unspecified. Example: 10 minus 16 gives 0.
std::optional<double> minus(std::optional<double> v, double d) {
    if (!v) return v;
    return std::max(0.0, *v - d);
}

// Keeps the last four proposals and their answers per element as a ring. `cached` counts every
// measurement made, so the fifth distinct proposal lands in slot 0 over the oldest one.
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

CGRect presentedFrame(const Element& e, platform::runtime::Instant t) {
    // The laid-out frame is answered until the record holds tracks for it; after that, each of x,
    // y, width and height is read from its own track at `t`.
    if (!e.node->animatesFrame() || !e.record || !e.record->frameKnown) return e.frame;
    const auto& f = e.record->frame;
    return {{f[0].at(t), f[1].at(t)}, {f[2].at(t), f[3].at(t)}};
}

void animateFrames(HostCore& core, bool animated) {
    const auto now = platform::runtime::now();
    for (Element& e : core.elements) {
        if (!e.node->animatesFrame() || !e.record) continue;
        Record& rec = *e.record;
        const double target[4] = {e.frame.origin.x, e.frame.origin.y, e.frame.size.width,
                                  e.frame.size.height};
        const bool animates = animated && rec.frameKnown && e.animationInForce;
        bool changed = false;
        for (int i = 0; i < 4; ++i) {
            if (!animates) {
                rec.frame[i] = Track::resting(target[i]);
            } else if (rec.frame[i].retarget(target[i], now, e.animationInForce)) {
                changed = true;
            }
        }
        // Set after the first pass so a later change can animate from here; an element's first
        // frame always rests at its target.
        rec.frameKnown = true;
        if (changed) e.changeAnimation = e.animationInForce;
    }
}

void place(Element& e, const CGRect& rect) {
    e.frame = rect;
    e.node->place(e, rect);
}

}  // namespace platform::ui::detail
