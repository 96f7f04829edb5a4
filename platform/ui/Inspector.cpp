/*
 * Answers questions about the host's built tree by asking each element's node to describe itself.
 * A query starts from one element and reaches the facts it needs along one of three routes. It
 * goes down through elements whose nodes let inspection pass, along the chain of single-child
 * modifiers inside or around the view, or over the whole subtree in tree order. Subtree searches
 * skip elements being removed, except findLeaving. Paints are resolved with the scheme and accent
 * of the element that carries them. Inspector reads the host's root once and forwards each search
 * to a view of it, answering empty when there is none.
 */
#include "platform/ui/Inspector.h"

#include <functional>

#include "platform/ui/Element.h"

namespace platform::ui {

using detail::Element;
using detail::Inspection;

namespace {

// Nothing is cached: each call asks the node again.
Inspection inspection(const Element& e) {
    Inspection i;
    e.node->inspect(i, e);
    return i;
}

bool isModifier(const Element& e) { return e.node->isModifier(); }

// The first element at or below `e` that satisfies `match`, through single-child modifiers and
// the content of a background or overlay.
template <class Match>
const Element* through(const Element* e, Match match) {
    // Stops at the first match, or returns null as soon as a node does not let inspection
    // continue. Only the first child is followed.
    while (e) {
        if (match(*e, inspection(*e))) return e;
        if (!e->node->inspectsThrough(*e)) return nullptr;
        e = e->children.front();
    }
    return nullptr;
}

// What `read` finds at or below `e`, through modifiers.
template <class T, class Read>
std::optional<T> readThrough(const Element* e, Read read) {
    // found keeps the last value read, which is empty unless the walk stopped on a match.
    std::optional<T> found;
    through(e, [&](const Element&, const Inspection& i) {
        found = read(i);
        return found.has_value();
    });
    return found;
}

// Visits the subtree in tree order; views on their way out only when `leaving` asks for them.
void walk(const Element* e, const std::function<void(const Element&)>& visit,
          bool leaving = false) {
    // A removing element hides its whole subtree, not just itself.
    if (!e || (e->removing && !leaving)) return;
    visit(*e);
    for (const Element* child : e->children) walk(child, visit, leaving);
}

// The first element of the subtree in tree order that `match` accepts (views on their way out
// only when `leaving` asks for them); the walk ends there.
template <class Match>
const Element* first(const Element* e, const Match& match, bool leaving = false) {
    // Depth-first and pre-order, visiting children in their order.
    if (!e || (e->removing && !leaving)) return nullptr;
    if (match(*e)) return e;
    for (const Element* child : e->children) {
        if (const Element* found = first(child, match, leaving)) return found;
    }
    return nullptr;
}

std::optional<InspectedView> viewOf(const Element* e) {
    if (!e) return std::nullopt;
    return InspectedView(e);
}

bool tagged(const Element& e, const std::string& tag) {
    const std::string* t = e.node->tagName();
    return t && *t == tag;
}

template <class Pred>
std::vector<InspectedView> collect(const Element* root, Pred pred) {
    std::vector<InspectedView> out;
    walk(root, [&](const Element& e) {
        if (pred(e)) out.emplace_back(&e);
    });
    return out;
}

// Own modifiers: the chain of single-child wrappers directly around and inside this view.
template <class F>
void ownChain(const Element* e, F f) {
    // Starts at e itself and continues while the current element is a modifier with exactly one
    // child. A view that is not a modifier yields only itself.
    for (const Element* x = e; x;
         x = (isModifier(*x) && x->children.size() == 1) ? x->children[0] : nullptr)
        f(*x, inspection(*x));
}

// This view's own modifiers and those it is wrapped in, innermost wrapper first.
template <class F>
void wrappers(const Element* e, F f) {
    // Visits e, then climbs while the parent is a modifier with exactly one child, so a parent
    // with several children ends the walk.
    for (const Element* x = e; x; x = x->parent) {
        f(*x, inspection(*x));
        if (!x->parent || !isModifier(*x->parent) || x->parent->children.size() != 1) break;
    }
}

// Returns the first shape facts on the pass-through path, or null when the path ends first.
const detail::ShapeFacts* shapeOf(const Element* e) {
    const detail::ShapeFacts* facts = nullptr;
    through(e, [&](const Element&, const Inspection& i) {
        facts = i.shape;
        return facts != nullptr;
    });
    return facts;
}

const Element* shapeElement(const Element* e) {
    return through(e, [](const Element&, const Inspection& i) { return i.shape != nullptr; });
}

// Resolves the shadow's paint with the scheme and accent of the element that carries it.
InspectedShadow inspected(const Shadow& s, const Element& e) {
    return {s.paint.resolve(e.env.scheme, e.env.accent), s.radius, s.x, s.y};
}

}  // namespace

std::string InspectedView::kind() const { return e_->node->kind(*e_); }

std::optional<std::string> InspectedView::tag() const {
    if (const std::string* t = e_->node->tagName()) return *t;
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
    return readThrough<std::string>(e_, [](const Inspection& i) { return i.text; });
}

std::optional<std::string> InspectedView::textKey() const {
    return readThrough<std::string>(e_, [](const Inspection& i) { return i.textKey; });
}

// The runs come from the first element that has text; when it has none, the result is an empty
// list.
std::vector<TextRange> InspectedView::boldRuns() const {
    const std::vector<TextRange>* runs = nullptr;
    through(e_, [&](const Element&, const Inspection& i) {
        runs = i.boldRuns;
        return i.text.has_value();
    });
    return runs ? *runs : std::vector<TextRange>{};
}

std::vector<std::string> InspectedView::shownLines() const {
    std::vector<std::string> out;
    for (StyledText& line : shownStyledLines()) out.push_back(std::move(line.text));
    return out;
}

// The lines come from the node of the first element with text; the result is empty when the path
// ends before one.
std::vector<StyledText> InspectedView::shownStyledLines() const {
    const Element* t =
        through(e_, [](const Element&, const Inspection& i) { return i.text.has_value(); });
    return t ? t->node->shownLines(*t) : std::vector<StyledText>{};
}

std::optional<std::string> InspectedView::symbol() const {
    return readThrough<std::string>(e_, [](const Inspection& i) { return i.symbol; });
}

bool InspectedView::hasBitmap() const {
    return through(e_, [](const Element&, const Inspection& i) { return i.bitmap; }) != nullptr;
}

std::optional<ShapeKind> InspectedView::shapeKind() const {
    const auto* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->shape.kind;
}

std::optional<double> InspectedView::cornerRadius() const {
    const auto* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->shape.cornerRadius;
}

bool InspectedView::continuousCorners() const {
    const auto* s = shapeOf(e_);
    return s && s->shape.continuousCorners;
}

// The paint is resolved with the environment of the element that holds the shape, which may differ
// from this view's own.
std::optional<RGBA> InspectedView::fill() const {
    const Element* at = shapeElement(e_);
    const auto* s = shapeOf(e_);
    if (!s || !s->fill) return std::nullopt;
    return s->fill->resolve(at->env.scheme, at->env.accent);
}

std::optional<Material> InspectedView::material() const {
    const auto* s = shapeOf(e_);
    if (!s) return std::nullopt;
    return s->material;
}

std::optional<InspectedStroke> InspectedView::stroke() const {
    const Element* at = shapeElement(e_);
    const auto* s = shapeOf(e_);
    if (!s || !s->stroke) return std::nullopt;
    const Stroke& st = *s->stroke;
    return InspectedStroke{st.paint.resolve(at->env.scheme, at->env.accent), st.width, st.placement,
                           st.miterLimit};
}

// Uses the environment of the first content element on the path, or else this view's. With no
// foreground set, it resolves the primary paint.
RGBA InspectedView::foreground() const {
    const Element* leaf =
        through(e_, [](const Element&, const Inspection& i) { return i.content; });
    const Element* at = leaf ? leaf : e_;
    return at->env.foreground.value_or(Paint::primary()).resolve(at->env.scheme, at->env.accent);
}

Font InspectedView::font() const {
    const Element* leaf =
        through(e_, [](const Element&, const Inspection& i) { return i.hasFont; });
    return (leaf ? leaf : e_)->env.font;
}

ColorScheme InspectedView::colorScheme() const { return e_->env.scheme; }

std::optional<InspectedView> InspectedView::clip() const {
    const Element* c =
        through(e_, [](const Element&, const Inspection& i) { return i.clip.has_value(); });
    if (!c) return std::nullopt;
    return InspectedView(c);
}

std::optional<Shape> InspectedView::clipShape() const {
    return readThrough<Shape>(e_, [](const Inspection& i) { return i.clip; });
}

std::vector<InspectedShadow> InspectedView::shadows() const {
    // Innermost first: down through this view's own single-child modifiers (met outside in, so
    // reversed), then this view and the wrappers around it, walking outwards.
    std::vector<InspectedShadow> out;
    if (e_->children.size() == 1 && isModifier(*e_)) {
        ownChain(e_->children[0], [&](const Element& x, const Inspection& i) {
            if (i.shadow) out.insert(out.begin(), inspected(*i.shadow, x));
        });
    }
    // For example, P(s1) around this view (s2), around B(s3), around a leaf gives [s3, s2, s1].
    wrappers(e_, [&](const Element& x, const Inspection& i) {
        if (i.shadow) out.push_back(inspected(*i.shadow, x));
    });
    return out;
}

std::optional<double> InspectedView::spacing() const {
    return readThrough<double>(e_, [](const Inspection& i) { return i.spacing; });
}

double InspectedView::opacity() const {
    double a = 1;
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (i.opacity) a *= *i.opacity;
    });
    return a;
}

// Multiplies the own-chain opacities by those of every ancestor, containers included: 0.5 inside a
// parent at 0.4 gives 0.2.
double InspectedView::effectiveOpacity() const {
    double a = opacity();
    for (const Element* p = e_->parent; p; p = p->parent) {
        if (const auto o = inspection(*p).opacity) a *= *o;
    }
    return a;
}

// Reads the opacity tracks at `at`, but only of elements that present opacity, whether on the own
// chain or among the ancestors.
double InspectedView::presentedOpacity(platform::runtime::Instant at) const {
    double a = 1;
    ownChain(e_, [&](const Element& x, const Inspection& i) {
        if (i.presentsOpacity) a *= x.opacity.at(at);
    });
    for (const Element* p = e_->parent; p; p = p->parent) {
        if (inspection(*p).presentsOpacity) a *= p->opacity.at(at);
    }
    return a;
}

double InspectedView::scale() const {
    double k = 1;
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (i.scale) k *= *i.scale;
    });
    return k;
}

// Unlike presentedOpacity, only the own chain counts here; ancestors' scales are left out.
double InspectedView::presentedScale(platform::runtime::Instant at) const {
    double k = 1;
    ownChain(e_, [&](const Element& x, const Inspection& i) {
        if (i.presentsScale) k *= x.scale.at(at);
    });
    return k;
}

// Offsets add up along the own chain: (3, 0) then (2, 4) gives (5, 4).
CGPoint InspectedView::offset() const {
    CGPoint d{};
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (i.offset) d = {d.x + i.offset->x, d.y + i.offset->y};
    });
    return d;
}

CGRect InspectedView::presentedFrame(platform::runtime::Instant at) const {
    // The innermost animated frame of this view's own chain, moved by its offsets as far as they
    // have come: fully for those at or below it (its frame is where they start), by what is left
    // for those around it (its frame is where they end).
    CGRect shown = e_->frame;
    auto move = [&](double dx, double dy) {
        shown.origin.x += dx;
        shown.origin.y += dy;
    };
    ownChain(e_, [&](const Element& x, const Inspection& i) {
        if (x.node->animatesFrame()) shown = detail::presentedFrame(x, at);
        if (i.offset && x.record) move(x.record->offsetX.at(at), x.record->offsetY.at(at));
    });
    const Element* around = e_->parent;
    if (around && isModifier(*around) && around->children.size() == 1) {
        // A wrapper with an offset of 10 whose track reads 4 at `at` moves the frame by -6; once
        // the track reaches 10, the move is 0.
        wrappers(around, [&](const Element& x, const Inspection& i) {
            if (i.offset && x.record)
                move(x.record->offsetX.at(at) - i.offset->x,
                     x.record->offsetY.at(at) - i.offset->y);
        });
    }
    return shown;
}

// Uses model opacities, not presented ones, and ignores frames and clips.
bool InspectedView::isVisible() const { return effectiveOpacity() > 0; }

bool InspectedView::isEnabled() const { return !e_->env.disabled; }

// Focus belongs to the first focusable element on the pass-through path; when there is none, the
// answer is false.
bool InspectedView::isFocused() const {
    const Element* f =
        through(e_, [](const Element& x, const Inspection&) { return x.node->isFocusable(); });
    return f && f->focused;
}

// True when this view or any ancestor is being removed.
bool InspectedView::isLeaving() const {
    for (const Element* x = e_; x; x = x->parent) {
        if (x->removing) return true;
    }
    return false;
}

// The own chain runs outermost first, so an outer modifier's change animation wins.
std::optional<Animation> InspectedView::animation() const {
    std::optional<Animation> found;
    ownChain(e_, [&](const Element& x, const Inspection&) {
        if (!found && x.changeAnimation) found = x.changeAnimation;
    });
    return found;
}

// This view is checked first (by wrappers), then the wrappers outward, then its inner modifiers;
// the first transition found wins.
std::optional<Transition> InspectedView::transition() const {
    std::optional<Transition> found;
    wrappers(e_, [&](const Element&, const Inspection& i) {
        if (!found && i.transition) found = i.transition;
    });
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (!found && i.transition) found = i.transition;
    });
    return found;
}

// The outermost label on the own chain wins.
std::optional<std::string> InspectedView::accessibilityLabel() const {
    std::optional<std::string> found;
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (!found && i.accessibilityLabel) found = i.accessibilityLabel;
    });
    return found;
}

std::optional<std::string> InspectedView::accessibilityValue() const {
    std::optional<std::string> found;
    ownChain(e_, [&](const Element&, const Inspection& i) {
        if (!found && i.accessibilityValue) found = i.accessibilityValue;
    });
    return found;
}

std::optional<std::string> InspectedView::accessibilityHint() const {
    std::optional<std::string> found;
    // On each element an explicit hint is checked before help, and help counts only on elements
    // that are not modifiers. Outer elements win.
    ownChain(e_, [&](const Element& x, const Inspection& i) {
        if (!found && i.accessibilityHint) found = i.accessibilityHint;
        if (!found && x.env.help && !x.node->isModifier()) found = x.env.help;
    });
    return found;
}

std::optional<InspectedView> InspectedView::find(const std::string& tag) const {
    return viewOf(first(e_, [&](const Element& e) { return tagged(e, tag); }));
}

std::vector<InspectedView> InspectedView::findAll(const std::string& tag) const {
    return collect(e_, [&](const Element& e) { return tagged(e, tag); });
}

std::vector<InspectedView> InspectedView::findWhere(
    const std::function<bool(const InspectedView&)>& match) const {
    return collect(e_, [&](const Element& e) { return match(InspectedView(&e)); });
}

// Walks with removing elements included, and matches a tagged element only if it or an ancestor is
// being removed, so a present view with the same tag is passed over.
std::optional<InspectedView> InspectedView::findLeaving(const std::string& tag) const {
    return viewOf(first(
        e_, [&](const Element& e) { return tagged(e, tag) && InspectedView(&e).isLeaving(); },
        true));
}

// Compares each element's own text, not through modifiers; elements without text never match.
std::optional<InspectedView> InspectedView::findText(const std::string& text) const {
    return viewOf(first(e_, [&](const Element& e) { return inspection(e).text == text; }));
}

std::vector<InspectedView> InspectedView::findKind(const std::string& kind) const {
    return collect(e_, [&](const Element& e) { return e.node->kind(e) == kind; });
}

// The root is read once, at construction; a null root makes every query empty.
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

std::vector<InspectedView> Inspector::findWhere(
    const std::function<bool(const InspectedView&)>& match) const {
    if (!root_) return {};
    return InspectedView(root_).findWhere(match);
}

std::optional<InspectedView> Inspector::findLeaving(const std::string& tag) const {
    if (!root_) return std::nullopt;
    return InspectedView(root_).findLeaving(tag);
}

std::optional<InspectedView> Inspector::findText(const std::string& text) const {
    if (!root_) return std::nullopt;
    return InspectedView(root_).findText(text);
}

std::vector<InspectedView> Inspector::findKind(const std::string& kind) const {
    if (!root_) return {};
    return InspectedView(root_).findKind(kind);
}

// Counts only elements that are still present, skipping subtrees being removed; with no root the
// count is 0.
std::size_t Inspector::count() const {
    std::size_t n = 0;
    walk(root_, [&](const Element&) { ++n; });
    return n;
}

}  // namespace platform::ui
