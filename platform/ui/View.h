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
#include <vector>

#include "platform/cf/Image.h"
#include "platform/observation/Animation.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Paint.h"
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
    View accessibilityHidden() const;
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
