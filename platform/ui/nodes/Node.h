// What the node kinds of this folder share with the host, layout, renderer and inspector: the
// passes a node's build and drawing see, the facts of a shape, what the inspector reads of a
// node, and the view that wraps a node. `Node` itself, the interface every kind answers, is
// declared in View.h. Internal to the toolkit.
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
    const std::vector<TextRange>* boldRuns = nullptr;  // of `text`
    std::optional<std::string> symbol;
    bool bitmap = false;
    const ShapeFacts* shape = nullptr;
    bool content = false;  // text, image or shape: where the foreground is read
    bool hasFont = false;  // text or image
    std::optional<Shadow> shadow;
    std::optional<Shape> clip;  // the shape a clip draws its content inside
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
