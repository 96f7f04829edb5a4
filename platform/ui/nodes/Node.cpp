/*
 * Supplies the default behaviour of every node kind and builds the views that hold nodes.
 * Measuring passes the proposal straight to the single child, placing centres the child in the
 * rect, and the first baseline is the child's, shifted by where the child sits. Layout priority
 * passes through modifiers only, and drawing visits children in the order `drawOrder` gives.
 * `makeNodeView` and `wrap` put a node into a view after dropping empty children, so an empty view
 * stays empty whatever wraps it.
 */
#include "platform/ui/nodes/Node.h"

#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

using detail::Element;

View makeNodeView(std::shared_ptr<Node> node, std::vector<View> children) {
    // Empty views are removed here, so a node's `children` never holds one and a node may end up
    // with fewer children than it was given.
    children.erase(
        std::remove_if(children.begin(), children.end(), [](const View& v) { return v.isEmpty(); }),
        children.end());
    node->children = std::move(children);
    return View(std::move(node));
}

View View::wrap(std::shared_ptr<Node> node) const {
    // Wrapping an empty view gives an empty view, so a modifier applied to nothing disappears
    // rather than making a childless node.
    if (isEmpty()) return View();
    return makeNodeView(std::move(node), {*this});
}

CGSize Node::measure(Element& e, const ProposedSize& p) const {
    return e.child() ? detail::measure(*e.child(), p) : CGSize{};
}

void Node::place(Element& e, const CGRect& rect) const {
    if (!e.child()) return;
    detail::place(
        *e.child(),
        detail::aligned(rect, detail::measure(*e.child(), {rect.size.width, rect.size.height}),
                        alignment::center));
}

// The child's baseline is in the child's own frame. Adding the child's vertical offset inside this
// element gives it in this element's frame: a child baseline of 12, with the child at y 30 inside
// an element at y 20, gives 22.
std::optional<double> Node::firstBaseline(const Element& e) const {
    const Element* c = e.child();
    if (!c) return std::nullopt;
    const auto inner = c->node->firstBaseline(*c);
    if (!inner) return std::nullopt;
    return *inner + (c->frame.origin.y - e.frame.origin.y);
}

double Node::layoutPriority(const Element& e) const {
    // Only modifiers pass on their child's priority; any other node, or a modifier with no child,
    // counts as 0.
    return isModifier() && e.child() ? e.child()->node->layoutPriority(*e.child()) : 0;
}

void Node::draw(detail::DrawPass& pass, const Element& e) const { detail::drawChildren(pass, e); }

std::vector<Element*> Node::drawOrder(const Element& e) const { return e.children; }

bool Node::key(Element&, const KeyEvent&) const { return false; }

bool Node::inspectsThrough(const Element& e) const {
    // A modifier with exactly one child is looked through by the inspector; other nodes override
    // this as needed.
    return isModifier() && e.children.size() == 1;
}

}  // namespace platform::ui
