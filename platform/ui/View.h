// The declarative view toolkit: a view is a value, and building it gives a tree of nodes —
// stacks, a grid, spacers, text, images and system symbols, shapes with fill and stroke,
// colours, a spinner, buttons — wrapped by modifiers (frame, padding, background and overlay,
// clip, opacity, shadow, scale, colour scheme, font, foreground, tint, disabled, accessibility,
// tag, identity, hover, tap, scroll, appear and disappear, change of a value, keyed task,
// transition and animation). Views of one's own are components: a value with a
// `View body(BodyContext&) const`, whose state the host keeps by identity (see ViewHost.h).
//
// Nodes are immutable once built and shared between copies of a View. An empty View (the
// default) stands for "nothing here" and is skipped by every container, so that a child shown
// only under a condition reads `condition ? text("…") : View()`. Each kind of node lives in
// its own file (nodes/); the form controls are in controls/.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/observation/Animation.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Paint.h"
#include "platform/ui/TextRuns.h"
#include "platform/ui/TextTruncation.h"

namespace platform::ui {

using platform::observation::Animation;

class View;
class BodyContext;
struct Node;

enum class Axis { horizontal, vertical };
enum class ShapeKind { rectangle, roundedRectangle, circle, capsule };
// Where a stroke lies: centred on the edge, or wholly inside the shape (the shape inset by half
// the line width).
enum class StrokePlacement { centered, inside };
enum class ContentMode { fit, fill };
enum class TextAlignment { leading, center, trailing };
enum class ButtonStyle { plain, bordered, borderedProminent };
enum class ControlSize { small, regular, large };
enum class ScrollPhase { none, began, changed, ended, cancelled, momentum };

struct Shape {
    ShapeKind kind = ShapeKind::rectangle;
    double cornerRadius = 0;
    bool continuousCorners = false;

    static Shape rectangle() { return {}; }
    static Shape roundedRectangle(double radius, bool continuous = true) {
        return {ShapeKind::roundedRectangle, radius, continuous};
    }
    static Shape circle() { return {ShapeKind::circle}; }
    static Shape capsule(bool continuous = true) { return {ShapeKind::capsule, 0, continuous}; }

    View fill(Paint paint) const;
    View fill(Material material) const;
    // Line centred on the edge.
    View stroke(Paint paint, double width, double miterLimit = 10) const;
    // Line wholly inside the shape.
    View strokeBorder(Paint paint, double width, double miterLimit = 10) const;

    friend bool operator==(const Shape&, const Shape&) = default;
};

struct Stroke {
    Paint paint;
    double width = 1;
    StrokePlacement placement = StrokePlacement::centered;
    double miterLimit = 10;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Shadow {
    Paint paint = Paint::black().opacity(0.33);
    double radius = 0;
    double x = 0, y = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// How a view enters and leaves in an animated change: it fades (opacity), grows from and
// shrinks to nothing about its centre (scale; `scale` and `opacity` together: both), or slides
// (in from trailing, out to leading; presented as a fade). A removed view with a transition is
// kept in the tree, taking no input, until its transition ends.
struct Transition {
    enum class Kind { identity, opacity, slide, scale, scaleAndOpacity };
    Kind kind = Kind::identity;
    static Transition opacity() { return {Kind::opacity}; }
    static Transition slide() { return {Kind::slide}; }
    static Transition scale() { return {Kind::scale}; }
    static Transition scaleAndOpacity() { return {Kind::scaleAndOpacity}; }
    bool fades() const {
        return kind == Kind::opacity || kind == Kind::slide || kind == Kind::scaleAndOpacity;
    }
    bool scales() const { return kind == Kind::scale || kind == Kind::scaleAndOpacity; }
    friend bool operator==(const Transition&, const Transition&) = default;
};

struct GridColumn {
    std::optional<double> fixedWidth;  // absent: a flexible column sharing the width left
    static GridColumn fixed(double width) { return {width}; }
    static GridColumn flexible() { return {}; }
};

struct ScrollEvent {
    double deltaX = 0, deltaY = 0;
    ScrollPhase phase = ScrollPhase::none;
    ScrollPhase momentumPhase = ScrollPhase::none;
    // A trackpad's precise deltas (points); a mouse wheel's line steps are not precise.
    bool hasPreciseScrollingDeltas = false;
};

// A value a change hook or a keyed task compares by equality, type-erased.
class ErasedValue {
  public:
    ErasedValue() = default;
    template <class T>
    static ErasedValue of(T value) {
        ErasedValue e;
        e.value_ = std::make_shared<const T>(std::move(value));
        e.equal_ = [](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        };
        e.type_ = &typeid(T);
        return e;
    }
    bool operator==(const ErasedValue& other) const {
        if (!value_ || !other.value_) return !value_ && !other.value_;
        return *type_ == *other.type_ && equal_(value_.get(), other.value_.get());
    }
    template <class T>
    const T& as() const {
        return *static_cast<const T*>(value_.get());
    }
    bool hasValue() const { return value_ != nullptr; }

  private:
    std::shared_ptr<const void> value_;
    bool (*equal_)(const void*, const void*) = nullptr;
    const std::type_info* type_ = nullptr;
};

// What a text view holds: the text as shown (after the localisation lookup), the key it was
// made from ("" for verbatim text) and the byte ranges of the text drawn bold (see TextRuns.h).
// `makeNode` makes a text view of exactly these facts, its runs normalized (`normalizedRuns`).
struct TextNode {
    std::string text;
    std::string key;
    std::vector<TextRange> boldRuns;
    int lineLimit = 0;  // not read: the environment's line limit applies (`View::lineLimit`)
    TextAlignment multilineAlignment = TextAlignment::leading;
};

// A frame: fixed sides, or the min / max form (a side left absent is the content's).
struct FrameNode {
    std::optional<double> width, height;
    std::optional<double> minWidth, maxWidth, minHeight, maxHeight;
    Alignment alignment{};
};

// ---- the view handle and its modifiers ---------------------------------------------------

class View {
  public:
    View() = default;
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

    bool isEmpty() const { return node_ == nullptr; }
    const std::shared_ptr<const Node>& node() const { return node_; }

    // Layout.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = alignment::center) const;
    View frame(FrameNode frame) const;  // min / max form
    View padding(double length) const { return padding(kAllEdges, length); }
    View padding(std::uint8_t edges, double length) const;
    View padding(EdgeInsets insets) const;
    // The content moved by (x, y) points from where it is placed.
    View offset(double x, double y) const;
    // The content at its ideal size on the axes asked for, whatever it is offered.
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    // The content at its ideal size, drawn smaller about its centre (proportions kept) when the
    // width offered is less, so that it never passes that width; never drawn larger.
    View shrinkToFit() const;
    // Offered space in a stack before siblings of a lower priority (0 by default).
    View layoutPriority(double priority) const;
    View background(View layer, Alignment alignment = alignment::center) const;
    View overlay(View layer, Alignment alignment = alignment::center) const;
    // Resizable images.
    View resizable() const;
    View aspectRatio(ContentMode mode) const;
    // Drawing.
    View clipShape(Shape shape) const;
    View opacity(double opacity) const;
    View shadow(Shadow shadow) const;
    View scaleEffect(double scale, UnitPoint anchor = {}) const;
    View colorScheme(ColorScheme scheme) const;
    // The scheme, or none (the surroundings' own) in one environment level all the same, so
    // that switching between a scheme and none keeps the tree's shape and its views' state.
    View colorScheme(std::optional<ColorScheme> scheme) const;
    View font(Font font) const;
    View foreground(Paint paint) const;
    View tint(Paint paint) const;
    View disabled(bool disabled) const;
    View lineLimit(int lines) const;
    // Where a line too wide for its frame is cut (the end by default).
    View truncationMode(TruncationMode mode) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View buttonStyle(ButtonStyle style) const;
    View controlSize(ControlSize size) const;
    // Identity, inspection and accessibility.
    template <class T>
    View id(T value) const {
        const std::size_t hash = std::hash<T>{}(value);
        return identified(ErasedValue::of(std::move(value)), hash);
    }
    View identified(ErasedValue id, std::size_t hash) const;
    View tag(std::string tag) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    // A help hint for the controls below (their tooltip and accessibility hint).
    View help(std::string hint) const;
    template <class T>
    View environmentObject(std::shared_ptr<T> object) const {
        return environmentObject(typeid(T), std::static_pointer_cast<void>(std::move(object)));
    }
    View environmentObject(const std::type_info& type, std::shared_ptr<void> object) const;
    // Events and life cycle.
    View onHover(std::function<void(bool inside)> action) const;
    View onTapGesture(std::function<void()> action, int count = 1) const;
    View onScroll(std::function<void(const ScrollEvent&)> action) const;
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    template <class T>
    View onChange(T value, std::function<void(const T& old, const T& now)> action,
                  bool initial = false) const {
        return onChangeOf(
            ErasedValue::of(std::move(value)),
            [action = std::move(action)](const ErasedValue& o, const ErasedValue& v) {
                action(o.hasValue() ? o.as<T>() : v.as<T>(), v.as<T>());
            },
            initial);
    }
    View onChangeOf(ErasedValue value,
                    std::function<void(const ErasedValue& old, const ErasedValue& now)> action,
                    bool initial) const;
    // A task that starts when the view appears, is cancelled when it leaves, and restarts
    // (the old one cancelled first) whenever `key` differs from the key it was started for.
    // It runs on the main queue.
    template <class T>
    View task(T key, std::function<platform::runtime::Task<void>()> make) const {
        return taskKeyed(ErasedValue::of(std::move(key)), std::move(make));
    }
    View taskKeyed(ErasedValue key, std::function<platform::runtime::Task<void>()> make) const;
    View transition(Transition transition) const;
    // Changes below that follow a change of `value` are made with `animation`.
    template <class T>
    View animation(std::optional<Animation> animation, T value) const {
        return animationFor(std::move(animation), ErasedValue::of(std::move(value)));
    }
    View animationFor(std::optional<Animation> animation, ErasedValue value) const;

    // This view as the only child of `node` (nothing when this view is empty).
    View wrap(std::shared_ptr<Node> node) const;

  private:
    std::shared_ptr<const Node> node_;
};

namespace detail {
struct Element;
struct Record;
struct Environment;
struct BuildPass;
struct DrawPass;
struct Inspection;
}  // namespace detail
struct KeyEvent;

// ---- nodes -----------------------------------------------------------------------------------

// What every kind of node answers, so that the host, layout, renderer and inspector need not
// know the kinds: its identity among siblings, what it does to the environment and to the
// host's records when built, its measure and place, its drawing, its part in pointer and key
// input and what the inspector reads of it. Each kind lives in one file of nodes/ and overrides
// what it does differently; the defaults are those of a modifier that lays out, draws and takes
// the pointer as its one child.
struct Node {
    virtual ~Node() = default;
    std::vector<View> children;  // empty views already removed
    // What a text node holds (nothing for every other kind).
    std::variant<std::monostate, TextNode> payload;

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
    // A text's lines as drawn in its frame, each cut to its width, with their bold runs.
    virtual std::vector<StyledText> shownLines(const detail::Element&) const { return {}; }
    // The transition this node gives the view it wraps (absent for every other node).
    virtual std::optional<Transition> transitionKind() const { return std::nullopt; }
};

// ---- building ------------------------------------------------------------------------------

View vStack(double spacing, HorizontalAlignment alignment, std::vector<View> children);
View hStack(double spacing, VerticalAlignment alignment, std::vector<View> children);
// A row whose children line up on the baseline of their first line of text (those without
// text at the top).
View hStackOnFirstBaseline(double spacing, std::vector<View> children);
View zStack(Alignment alignment, std::vector<View> children);
View grid(std::vector<GridColumn> columns, double horizontalSpacing, double verticalSpacing,
          std::vector<View> children, Alignment cellAlignment = alignment::center);
View spacer(double minLength = 0);
View fixedSpacer(double length);
// A localizable text: `key` is looked up in the application's translations and shown as
// written when none exists.
View text(std::string key);
View makeNode(TextNode text);
// A text shown as it stands.
View verbatim(std::string text);
View systemImage(std::string name);
View image(platform::cf::ImageRef bitmap);
View color(Paint paint);
View progressView();
View button(std::function<void()> action, View label);
View group(std::vector<View> children);  // a layered stack, centred

// Makes a component of `value`, whose `View body(BodyContext&) const` the host calls.
template <class T>
View component(T value) {
    return component(typeid(T), [value = std::move(value)](BodyContext& context) {
        return value.body(context);
    });
}
View component(const std::type_info& type, std::function<View(BodyContext&)> body);

}  // namespace platform::ui
