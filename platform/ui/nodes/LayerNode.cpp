// A background or overlay: the content sizes the pair, and the layer is proposed the content's
// size and aligned over or behind it.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// Child 0 is the content and child 1 is the layer. An empty layer is dropped when the node is
// made, which leaves the content alone.
class LayerNode final : public Node {
  public:
    bool overlay = false;  // over the content (else behind it)
    Alignment alignment{};

    bool isModifier() const override { return false; }
    bool inspectsThrough(const Element& e) const override { return !e.children.empty(); }
    std::string kind(const Element&) const override { return overlay ? "overlay" : "background"; }

    std::vector<Element*> drawOrder(const Element& e) const override {
        // A background is drawn before its content, so the content covers it; an overlay keeps the
        // child order and is drawn last.
        if (!overlay && e.children.size() == 2) return {e.children[1], e.children[0]};
        return e.children;
    }

    void place(Element& e, const CGRect& rect) const override {
        if (e.children.empty()) return;
        // The content takes the whole rect, which keeps it as the size of the pair. The layer is
        // then proposed that same size and aligned inside it.
        detail::place(*e.children[0], rect);
        if (e.children.size() > 1)
            detail::place(
                *e.children[1],
                detail::aligned(
                    rect, detail::measure(*e.children[1], {rect.size.width, rect.size.height}),
                    alignment));
    }

    std::optional<double> firstBaseline(const Element& e) const override {
        return Node::firstBaseline(e);
    }
};

View layered(const View& content, View layer, Alignment alignment, bool overlay) {
    // With no content there is nothing to size the pair, so the layer is dropped along with it.
    if (content.isEmpty()) return View();
    LayerNode n;
    n.overlay = overlay;
    n.alignment = alignment;
    return makeNode(std::move(n), {content, std::move(layer)});
}

}  // namespace

View View::background(View layer, Alignment alignment) const {
    return layered(*this, std::move(layer), alignment, false);
}

View View::overlay(View layer, Alignment alignment) const {
    return layered(*this, std::move(layer), alignment, true);
}

}  // namespace platform::ui
