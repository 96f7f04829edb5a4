#include "platform/ui/Inspector.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>

#include "platform/ui/Element.h"

namespace platform::ui {

using detail::Element;

namespace {

const char* const kKinds[] = {
    "stack",   "grid",       "spacer",       "text",        "image",         "shape",
    "spinner", "button",     "frame",        "padding",     "layer",         "clipShape",
    "opacity", "shadow",     "scaleEffect",  "environment", "accessibility", "tag",
    "id",      "onHover",    "onTapGesture", "onScroll",    "onAppear",      "onChange",
    "task",    "transition", "animation",    "component"};

std::string demangled(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    const auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

bool isModifier(const Element& e) {
    return !(e.as<StackNode>() || e.as<GridNode>() || e.as<TextNode>() || e.as<ImageNode>() ||
             e.as<ShapeNode>() || e.as<SpinnerNode>() || e.as<SpacerNode>() || e.as<ButtonNode>() ||
             e.as<LayerNode>());
}

// The first element at or below `e` that satisfies `match`, through single-child modifiers and
// the content of a background or overlay.
template <class Match>
const Element* through(const Element* e, Match match) {
    while (e) {
        if (match(*e)) return e;
        if (e->as<LayerNode>() || (isModifier(*e) && e->children.size() == 1)) {
            e = e->children.front();
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

void walk(const Element* e, const std::function<void(const Element&)>& visit) {
    if (!e) return;
    visit(*e);
    for (const Element* child : e->children) walk(child, visit);
}

template <class Pred>
std::vector<InspectedView> collect(const Element* root, Pred pred) {
    std::vector<InspectedView> out;
    walk(root, [&](const Element& e) {
        if (pred(e)) out.emplace_back(&e);
    });
    return out;
}

}  // namespace

std::string InspectedView::kind() const {
    if (const auto* s = e_->as<StackNode>()) {
        if (s->layered) return "zStack";
        return s->axis == Axis::horizontal ? "hStack" : "vStack";
    }
    if (const auto* s = e_->as<ShapeNode>(); s && s->isColor) return "color";
    if (const auto* c = e_->as<ComponentNode>()) return demangled(*c->type);
    if (const auto* l = e_->as<LayerNode>()) return l->overlay ? "overlay" : "background";
    if (const auto* a = e_->as<AppearNode>()) return a->onAppear ? "onAppear" : "onDisappear";
    return kKinds[e_->node->payload.index()];
}

std::optional<std::string> InspectedView::tag() const {
    if (const auto* t = e_->as<TagNode>()) return t->tag;
    return std::nullopt;
}

CGRect InspectedView::frame() const { return e_->frame; }

std::vector<InspectedView> InspectedView::children() const {
    std::vector<InspectedView> out;
    for (const Element* child : e_->children) out.emplace_back(child);
    return out;
}

std::optional<InspectedView> InspectedView::parent() const {
    if (!e_->parent) return std::nullopt;
    return InspectedView(e_->parent);
}

std::optional<std::string> InspectedView::text() const {
    const Element* t = through(e_, [](const Element& e) { return e.as<TextNode>() != nullptr; });
    if (!t) return std::nullopt;
    return t->as<TextNode>()->text;
}

std::optional<std::string> InspectedView::textKey() const {
    const Element* t = through(e_, [](const Element& e) { return e.as<TextNode>() != nullptr; });
    if (!t) return std::nullopt;
    return t->as<TextNode>()->key;
}

std::optional<std::string> InspectedView::symbol() const {
    const Element* i = through(e_, [](const Element& e) {
        const auto* n = e.as<ImageNode>();
        return n && !n->symbol.empty();
    });
    if (!i) return std::nullopt;
    return i->as<ImageNode>()->symbol;
}

bool InspectedView::hasBitmap() const {
    return through(e_, [](const Element& e) {
               const auto* n = e.as<ImageNode>();
               return n && n->bitmap;
           }) != nullptr;
}

namespace {
const Element* shapeOf(const Element* e) {
    return through(e, [](const Element& x) { return x.as<ShapeNode>() != nullptr; });
}
}  // namespace

std::optional<ShapeKind> InspectedView::shapeKind() const {
    const Element* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->as<ShapeNode>()->shape.kind;
}

std::optional<double> InspectedView::cornerRadius() const {
    const Element* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->as<ShapeNode>()->shape.cornerRadius;
}

bool InspectedView::continuousCorners() const {
    const Element* s = shapeOf(e_);
    return s && s->as<ShapeNode>()->shape.continuousCorners;
}

std::optional<RGBA> InspectedView::fill() const {
    const Element* s = shapeOf(e_);
    if (!s || !s->as<ShapeNode>()->fill) return std::nullopt;
    return s->as<ShapeNode>()->fill->resolve(s->env.scheme, s->env.accent);
}

std::optional<Material> InspectedView::material() const {
    const Element* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->as<ShapeNode>()->material;
}

std::optional<InspectedStroke> InspectedView::stroke() const {
    const Element* s = shapeOf(e_);
    if (!s || !s->as<ShapeNode>()->stroke) return std::nullopt;
    const Stroke& st = *s->as<ShapeNode>()->stroke;
    return InspectedStroke{st.paint.resolve(s->env.scheme, s->env.accent), st.width, st.placement,
                           st.miterLimit};
}

RGBA InspectedView::foreground() const {
    const Element* leaf = through(e_, [](const Element& e) {
        return e.as<TextNode>() || e.as<ImageNode>() || e.as<ShapeNode>();
    });
    const Element* at = leaf ? leaf : e_;
    return at->env.foreground.value_or(Paint::primary()).resolve(at->env.scheme, at->env.accent);
}

Font InspectedView::font() const {
    const Element* leaf =
        through(e_, [](const Element& e) { return e.as<TextNode>() || e.as<ImageNode>(); });
    return (leaf ? leaf : e_)->env.font;
}

ColorScheme InspectedView::colorScheme() const { return e_->env.scheme; }

std::vector<InspectedShadow> InspectedView::shadows() const {
    std::vector<InspectedShadow> out;
    // Modifiers wrap from the inside out, so walk up from the content through its wrappers.
    for (const Element* e = e_; e; e = e->parent) {
        if (const auto* s = e->as<ShadowNode>()) {
            out.insert(out.begin(),
                       InspectedShadow{s->shadow.paint.resolve(e->env.scheme, e->env.accent),
                                       s->shadow.radius, s->shadow.x, s->shadow.y});
        }
        if (!e->parent || !isModifier(*e->parent) || e->parent->children.size() != 1) break;
    }
    // And down through this view's own single-child modifiers.
    for (const Element* e = e_->children.size() == 1 && isModifier(*e_) ? e_->children[0] : nullptr;
         e; e = (isModifier(*e) && e->children.size() == 1) ? e->children[0] : nullptr) {
        if (const auto* s = e->as<ShadowNode>())
            out.push_back({s->shadow.paint.resolve(e->env.scheme, e->env.accent), s->shadow.radius,
                           s->shadow.x, s->shadow.y});
    }
    return out;
}

std::optional<double> InspectedView::spacing() const {
    const Element* s =
        through(e_, [](const Element& e) { return e.as<StackNode>() || e.as<GridNode>(); });
    if (!s) return std::nullopt;
    if (const auto* stack = s->as<StackNode>()) return stack->spacing;
    return s->as<GridNode>()->horizontalSpacing;
}

namespace {
// Own modifiers: the chain of single-child wrappers directly around and inside this view.
template <class F>
void ownChain(const Element* e, F f) {
    for (const Element* x = e; x;
         x = (isModifier(*x) && x->children.size() == 1) ? x->children[0] : nullptr)
        f(*x);
}
}  // namespace

double InspectedView::opacity() const {
    double a = 1;
    ownChain(e_, [&](const Element& x) {
        if (const auto* o = x.as<OpacityNode>()) a *= o->opacity;
    });
    return a;
}

double InspectedView::effectiveOpacity() const {
    double a = opacity();
    for (const Element* p = e_->parent; p; p = p->parent) {
        if (const auto* o = p->as<OpacityNode>()) a *= o->opacity;
    }
    return a;
}

double InspectedView::presentedOpacity(platform::runtime::Instant at) const {
    double a = 1;
    ownChain(e_, [&](const Element& x) {
        if (x.as<OpacityNode>() || x.as<TransitionNode>()) a *= x.opacity.at(at);
    });
    for (const Element* p = e_->parent; p; p = p->parent) {
        if (p->as<OpacityNode>() || p->as<TransitionNode>()) a *= p->opacity.at(at);
    }
    return a;
}

double InspectedView::scale() const {
    double k = 1;
    ownChain(e_, [&](const Element& x) {
        if (const auto* s = x.as<ScaleNode>()) k *= s->scale;
    });
    return k;
}

double InspectedView::presentedScale(platform::runtime::Instant at) const {
    double k = 1;
    ownChain(e_, [&](const Element& x) {
        if (x.as<ScaleNode>()) k *= x.scale.at(at);
    });
    return k;
}

bool InspectedView::isVisible() const { return effectiveOpacity() > 0; }

bool InspectedView::isEnabled() const { return !e_->env.disabled; }

std::optional<Animation> InspectedView::animation() const {
    std::optional<Animation> found;
    ownChain(e_, [&](const Element& x) {
        if (!found && x.changeAnimation) found = x.changeAnimation;
    });
    return found;
}

std::optional<Transition> InspectedView::transition() const {
    std::optional<Transition> found;
    for (const Element* x = e_; x; x = x->parent) {
        if (const auto* t = x->as<TransitionNode>()) {
            found = t->transition;
            break;
        }
        if (!x->parent || !isModifier(*x->parent) || x->parent->children.size() != 1) break;
    }
    ownChain(e_, [&](const Element& x) {
        if (!found) {
            if (const auto* t = x.as<TransitionNode>()) found = t->transition;
        }
    });
    return found;
}

std::optional<std::string> InspectedView::accessibilityLabel() const {
    std::optional<std::string> found;
    ownChain(e_, [&](const Element& x) {
        if (const auto* a = x.as<AccessibilityNode>(); a && a->label && !found) found = a->label;
    });
    return found;
}

std::optional<InspectedView> InspectedView::find(const std::string& tag) const {
    auto all = findAll(tag);
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<InspectedView> InspectedView::findAll(const std::string& tag) const {
    return collect(e_, [&](const Element& e) {
        const auto* t = e.as<TagNode>();
        return t && t->tag == tag;
    });
}

std::optional<InspectedView> InspectedView::findText(const std::string& text) const {
    auto all = collect(e_, [&](const Element& e) {
        const auto* t = e.as<TextNode>();
        return t && t->text == text;
    });
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<InspectedView> InspectedView::findKind(const std::string& kind) const {
    return collect(e_, [&](const Element& e) { return InspectedView(&e).kind() == kind; });
}

Inspector::Inspector(ViewHost& host) : root_(host.rootElement()) {}

std::optional<InspectedView> Inspector::root() const {
    if (!root_) return std::nullopt;
    return InspectedView(root_);
}

std::optional<InspectedView> Inspector::find(const std::string& tag) const {
    if (!root_) return std::nullopt;
    return InspectedView(root_).find(tag);
}

std::vector<InspectedView> Inspector::findAll(const std::string& tag) const {
    if (!root_) return {};
    return InspectedView(root_).findAll(tag);
}

std::optional<InspectedView> Inspector::findText(const std::string& text) const {
    if (!root_) return std::nullopt;
    return InspectedView(root_).findText(text);
}

std::vector<InspectedView> Inspector::findKind(const std::string& kind) const {
    if (!root_) return {};
    return InspectedView(root_).findKind(kind);
}

std::size_t Inspector::count() const {
    std::size_t n = 0;
    walk(root_, [&](const Element&) { ++n; });
    return n;
}

}  // namespace platform::ui
