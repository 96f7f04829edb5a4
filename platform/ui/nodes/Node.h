// What every kind of node answers, so that the host, layout, renderer and inspector need not
// know the kinds: its identity among siblings, what it does to the environment and to the
// host's records when built, its measure and place, its drawing, its part in pointer input and
// what the inspector reads of it. Each kind lives in one file of this folder and overrides what
// it does differently; the defaults are those of a modifier that lays out, draws and takes the
// pointer as its one child. Internal to the toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/ui/View.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

struct Backdrop;
struct KeyEvent;

namespace detail {
struct Element;
struct Record;
struct Environment;
struct HostCore;
struct Leaving;

// One build of the tree, as a node's `update` sees it.
struct BuildPass {
    HostCore& core;
    platform::runtime::Instant now;
    bool firstBuild = false;
    // Hooks to run once the tree is built, in tree order.
    std::vector<std::function<void()>> hooks;
    // While a leaving view is built again: its entry (null otherwise), and whether the
    // transition that presents its way out was met.
    const Leaving* leaving = nullptr;
    bool leavingPresented = false;
};

// One drawing of the tree.
struct DrawPass {
    cairo_t* cr = nullptr;
    double scale = 1;
    const Backdrop* backdrop = nullptr;
    platform::runtime::Instant now;
};

// A shape's facts, for the inspector.
struct ShapeFacts {
    Shape shape;
    std::optional<Paint> fill;
    std::optional<Material> material;
    std::optional<Stroke> stroke;
};

// What the inspector reads of one node (each field only where the node holds it).
struct Inspection {
    std::optional<std::string> text, textKey;
    std::optional<std::string> symbol;
    bool bitmap = false;
    const ShapeFacts* shape = nullptr;
    bool content = false;  // text, image or shape: where the foreground is read
    bool hasFont = false;  // text or image
    std::optional<Shadow> shadow;
    std::optional<double> spacing;
    std::optional<double> opacity;  // the opacity this node sets
    bool presentsOpacity = false;   // it presents the element's animated opacity
    std::optional<double> scale;
    bool presentsScale = false;
    std::optional<Transition> transition;
    std::optional<CGPoint> offset;  // the distance this node moves its content
    std::optional<std::string> accessibilityLabel, accessibilityValue, accessibilityHint;
};

}  // namespace detail

struct Node {
    virtual ~Node() = default;
    std::vector<View> children;  // empty views already removed

    // Identity: what tells siblings apart that have no explicit identity (with their ordinal),
    // and an explicit identity's hash.
    virtual std::uint64_t discriminator() const { return typeid(*this).hash_code(); }
    virtual std::optional<std::uint64_t> explicitIdentity() const { return std::nullopt; }
    // Building: the environment this node sets for itself and its subtree, and its effects on
    // the host's record of its identity (`animation` is the one in force below it).
    virtual void adjustEnvironment(detail::Environment&) const {}
    virtual void update(detail::BuildPass&, detail::Element&, detail::Record&, bool isNew,
                        std::optional<Animation>& animation) const {
        (void)isNew;
        (void)animation;
    }
    // A component's body (null for every other node).
    virtual const std::function<View(BodyContext&)>* body() const { return nullptr; }
    // The object of `type` this node puts in the environment.
    virtual std::shared_ptr<void> environmentObject(const std::type_info&) const { return nullptr; }

    // Layout: the size for a proposal, and placing the children in the frame it was given.
    virtual CGSize measure(detail::Element& e, const ProposedSize& proposal) const;
    virtual void place(detail::Element& e, const CGRect& frame) const;
    // The distance from the top of the frame to the first line of text's baseline, when the
    // subtree holds text (for first-baseline alignment).
    virtual std::optional<double> firstBaseline(const detail::Element& e) const;
    // A spacer without a fixed length: a stack offers it what is left after the others.
    virtual bool isFlexibleSpacer() const { return false; }
    // The axis of a stack (absent for everything else, a layered stack included).
    virtual std::optional<Axis> stackAxis() const { return std::nullopt; }
    // Whether a change of this node's frame is presented along the animation it was made in.
    virtual bool animatesFrame() const { return false; }
    // Layout priority of the subtree (higher is offered space first).
    virtual double layoutPriority(const detail::Element& e) const;

    // Drawing, and the children from back to front.
    virtual void draw(detail::DrawPass& pass, const detail::Element& e) const;
    virtual std::vector<detail::Element*> drawOrder(const detail::Element& e) const;

    // Pointer input: whether the node itself takes the pointer at `p` (inside its frame), and
    // what it does with hovers, clicks and scrolls.
    virtual bool hitsItself(const detail::Element&, CGPoint) const { return false; }
    virtual bool handlesHover() const { return false; }
    virtual void hover(bool inside) const { (void)inside; }
    virtual bool isTappable() const { return false; }
    // A click released over it (`at` in host coordinates).
    virtual void tap(detail::Element& e, CGPoint at) const {
        (void)e;
        (void)at;
    }
    // A press and a drag to `at` (only for nodes that track drags).
    virtual bool tracksDrag() const { return false; }
    virtual void drag(detail::Element& e, CGPoint at) const {
        (void)e;
        (void)at;
    }
    virtual bool handlesScroll() const { return false; }
    virtual void scroll(const ScrollEvent&) const {}
    // Keyboard focus: whether the node takes it, and a key press while it has it (answers
    // whether it used the key).
    virtual bool isFocusable() const { return false; }
    virtual bool key(detail::Element& e, const KeyEvent& event) const;
    virtual void focusChanged(detail::Element& e, bool focused) const {
        (void)e;
        (void)focused;
    }

    // Inspection: the kind's name, whether it wraps content as a modifier does, and what it
    // holds.
    virtual std::string kind(const detail::Element& e) const = 0;
    virtual bool isModifier() const { return true; }
    // Whether the inspector's "at or below" queries look through it to its first child.
    virtual bool inspectsThrough(const detail::Element& e) const;
    virtual void inspect(detail::Inspection&, const detail::Element&) const {}
    // A tag's name (null for every other node).
    virtual const std::string* tagName() const { return nullptr; }
    // A text's lines as drawn in its frame, each cut to its width.
    virtual std::vector<std::string> shownLines(const detail::Element&) const { return {}; }
    // The transition this node gives the view it wraps (absent for every other node).
    virtual std::optional<Transition> transitionKind() const { return std::nullopt; }
};

// A view of `node` with `children` (empty views removed).
View makeNodeView(std::shared_ptr<Node> node, std::vector<View> children = {});
template <class N>
View makeNode(N node, std::vector<View> children = {}) {
    return makeNodeView(std::make_shared<N>(std::move(node)), std::move(children));
}

// `v` with its node, when of kind N, replaced by a copy that `change` changed (same children);
// a view of any other kind stays as it is.
template <class N, class Change>
View changedNode(const View& v, Change change) {
    if (v.isEmpty()) return View();
    const auto* n = dynamic_cast<const N*>(v.node().get());
    if (!n) return v;
    N copy = *n;
    change(copy);
    return makeNode(std::move(copy), v.node()->children);
}

}  // namespace platform::ui
