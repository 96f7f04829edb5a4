/*
 * Builds the view tree: every constructor and modifier makes a new node and never changes an
 * existing one. Modifiers that wrap go through `View::wrap`, so a modifier applied to an empty
 * view yields an empty view. Environment modifiers each wrap the view in an `EnvironmentNode` with
 * a single field set. Attribute modifiers (resizable, aspect ratio, text alignment, button style
 * and control size) copy the payload of the matching kind with one field changed, and return any
 * other view unchanged.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/foundation/LocalizedString.h"

namespace platform::ui {

// Empty children are removed here, so no container ever holds one. The node is filled while still
// mutable, then handed out as a const node through `View`.
View makeNode(NodePayload payload, std::vector<View> children) {
    auto node = std::make_shared<Node>();
    node->payload = std::move(payload);
    children.erase(
        std::remove_if(children.begin(), children.end(), [](const View& v) { return v.isEmpty(); }),
        children.end());
    node->children = std::move(children);
    return View(std::move(node));
}

View View::wrap(NodePayload payload) const {
    // An empty view stays empty, so a modifier chain on a view shown only under a condition still
    // yields nothing.
    if (isEmpty()) return View();
    return makeNode(std::move(payload), {*this});
}

View Shape::fill(Paint paint) const { return makeNode(ShapeNode{*this, paint}); }

View Shape::fill(Material material) const {
    // Only the material is set, and the paint keeps its default.
    ShapeNode n{*this};
    n.material = material;
    return makeNode(std::move(n));
}

View Shape::stroke(Paint paint, double width, double miterLimit) const {
    ShapeNode n{*this};
    // Centred on the edge; `strokeBorder` places the same stroke wholly inside the shape.
    n.stroke = Stroke{paint, width, StrokePlacement::centered, miterLimit};
    return makeNode(std::move(n));
}

View Shape::strokeBorder(Paint paint, double width, double miterLimit) const {
    ShapeNode n{*this};
    n.stroke = Stroke{paint, width, StrokePlacement::inside, miterLimit};
    return makeNode(std::move(n));
}

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    // Only the fixed sides and alignment are set; the min / max fields stay absent.
    FrameNode n;
    n.width = width;
    n.height = height;
    n.alignment = alignment;
    return wrap(std::move(n));
}

View View::frame(FrameNode frame) const { return wrap(std::move(frame)); }

View View::padding(std::uint8_t edges, double length) const {
    // `edges` is a mask of sides; `padding(length)` passes `kAllEdges`.
    return wrap(PaddingNode{EdgeInsets::on(edges, length)});
}

View View::padding(EdgeInsets insets) const { return wrap(PaddingNode{insets}); }

View View::background(View layer, Alignment alignment) const {
    if (isEmpty()) return View();
    // The first field is false for a background and true for an overlay. The content is the first
    // child and the layer the second. An empty layer is dropped by `makeNode`, which leaves the
    // content alone under the layer node.
    return makeNode(LayerNode{false, alignment}, {*this, std::move(layer)});
}

View View::overlay(View layer, Alignment alignment) const {
    if (isEmpty()) return View();
    return makeNode(LayerNode{true, alignment}, {*this, std::move(layer)});
}

View View::resizable() const {
    if (isEmpty()) return View();
    // Only an image payload is changed. Image nodes are rebuilt with no children. Any other view
    // comes back unchanged: on a framed image the payload belongs to the frame, so this has no
    // effect.
    if (const auto* image = std::get_if<ImageNode>(&node()->payload)) {
        ImageNode n = *image;
        n.resizable = true;
        return makeNode(std::move(n));
    }
    return *this;
}

View View::aspectRatio(ContentMode mode) const {
    if (isEmpty()) return View();
    if (const auto* image = std::get_if<ImageNode>(&node()->payload)) {
        ImageNode n = *image;
        n.contentMode = mode;
        return makeNode(std::move(n));
    }
    return *this;
}

View View::clipShape(Shape shape) const { return wrap(ClipNode{shape}); }
View View::opacity(double opacity) const { return wrap(OpacityNode{opacity}); }
View View::shadow(Shadow shadow) const { return wrap(ShadowNode{shadow}); }
View View::scaleEffect(double scale, UnitPoint anchor) const {
    return wrap(ScaleNode{scale, anchor});
}

namespace {
// Every environment modifier goes through here, so on an empty view each of them yields an empty
// view.
View environment(const View& v, EnvironmentNode n) { return v.wrap(std::move(n)); }
}  // namespace

View View::colorScheme(ColorScheme scheme) const {
    EnvironmentNode n;
    n.colorScheme = scheme;
    return environment(*this, std::move(n));
}
View View::font(Font font) const {
    EnvironmentNode n;
    n.font = font;
    return environment(*this, std::move(n));
}
View View::foreground(Paint paint) const {
    EnvironmentNode n;
    n.foreground = paint;
    return environment(*this, std::move(n));
}
View View::tint(Paint paint) const {
    EnvironmentNode n;
    n.tint = paint;
    return environment(*this, std::move(n));
}
View View::disabled(bool disabled) const {
    EnvironmentNode n;
    n.disabled = disabled;
    return environment(*this, std::move(n));
}
View View::lineLimit(int lines) const {
    EnvironmentNode n;
    // Sets the environment's limit, not `TextNode::lineLimit`, which is never read.
    n.lineLimit = lines;
    return environment(*this, std::move(n));
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    if (isEmpty()) return View();
    if (const auto* t = std::get_if<TextNode>(&node()->payload)) {
        TextNode n = *t;
        n.multilineAlignment = alignment;
        return makeNode(std::move(n));
    }
    return *this;
}
View View::buttonStyle(ButtonStyle style) const {
    if (isEmpty()) return View();
    if (const auto* b = std::get_if<ButtonNode>(&node()->payload)) {
        ButtonNode n = *b;
        n.style = style;
        // Unlike the image modifiers, this passes the children along so the button keeps its
        // label.
        return makeNode(std::move(n), node()->children);
    }
    return *this;
}
View View::controlSize(ControlSize size) const {
    if (isEmpty()) return View();
    if (const auto* b = std::get_if<ButtonNode>(&node()->payload)) {
        ButtonNode n = *b;
        n.controlSize = size;
        return makeNode(std::move(n), node()->children);
    }
    return *this;
}

View View::tag(std::string tag) const { return wrap(TagNode{std::move(tag)}); }
View View::accessibilityLabel(std::string label) const {
    AccessibilityNode n;
    n.label = std::move(label);
    return wrap(std::move(n));
}
View View::accessibilityValue(std::string value) const {
    AccessibilityNode n;
    n.value = std::move(value);
    return wrap(std::move(n));
}
View View::accessibilityHidden() const {
    AccessibilityNode n;
    n.hidden = true;
    return wrap(std::move(n));
}

View View::onHover(std::function<void(bool)> action) const {
    return wrap(HoverNode{std::move(action)});
}
View View::onTapGesture(std::function<void()> action, int count) const {
    return wrap(TapNode{std::move(action), count});
}
View View::onScroll(std::function<void(const ScrollEvent&)> action) const {
    return wrap(ScrollNode{std::move(action)});
}
View View::onAppear(std::function<void()> action) const {
    // The other hook is left empty, so `onAppear` followed by `onDisappear` gives two nested
    // nodes.
    return wrap(AppearNode{std::move(action), {}});
}
View View::onDisappear(std::function<void()> action) const {
    return wrap(AppearNode{{}, std::move(action)});
}
View View::transition(Transition transition) const { return wrap(TransitionNode{transition}); }

View vStack(double spacing, HorizontalAlignment alignment, std::vector<View> children) {
    // Only the cross-axis alignment comes from the caller; the other component is centre.
    return makeNode(StackNode{Axis::vertical, spacing, {alignment, VerticalAlignment::center}},
                    std::move(children));
}

View hStack(double spacing, VerticalAlignment alignment, std::vector<View> children) {
    return makeNode(StackNode{Axis::horizontal, spacing, {HorizontalAlignment::center, alignment}},
                    std::move(children));
}

View zStack(Alignment alignment, std::vector<View> children) {
    // The final `true` makes this a layered stack, with its children aligned by `alignment`.
    return makeNode(StackNode{Axis::vertical, 0, alignment, true}, std::move(children));
}

View group(std::vector<View> children) { return zStack(alignment::center, std::move(children)); }

View grid(std::vector<GridColumn> columns, double horizontalSpacing, double verticalSpacing,
          std::vector<View> children, Alignment cellAlignment) {
    return makeNode(GridNode{std::move(columns), horizontalSpacing, verticalSpacing, cellAlignment},
                    std::move(children));
}

// A minimum length and no fixed one makes the spacer flexible; `fixedSpacer` sets both to
// `length`.
View spacer(double minLength) { return makeNode(SpacerNode{minLength, std::nullopt}); }
View fixedSpacer(double length) { return makeNode(SpacerNode{length, length}); }

View text(std::string key) {
    TextNode n;
    // The shown text is the translation and the key is kept as well. No runs are set, and `**`
    // markers in the translation are not parsed here.
    n.text = platform::foundation::NSLocalizedString(key);
    n.key = std::move(key);
    return makeNode(std::move(n));
}

View verbatim(std::string s) {
    TextNode n;
    // The key stays empty, which marks the text as verbatim.
    n.text = std::move(s);
    return makeNode(std::move(n));
}

View systemImage(std::string name) {
    ImageNode n;
    n.symbol = std::move(name);
    return makeNode(std::move(n));
}

View image(platform::cf::ImageRef bitmap) {
    // A null bitmap gives an empty view, so containers skip it.
    if (!bitmap) return View();
    ImageNode n;
    n.bitmap = std::move(bitmap);
    return makeNode(std::move(n));
}

View color(Paint paint) {
    ShapeNode n{Shape::rectangle(), paint};
    // The flag tells a colour apart from `Shape::rectangle().fill(paint)`, which builds the same
    // shape and paint.
    n.isColor = true;
    return makeNode(std::move(n));
}

View progressView() { return makeNode(SpinnerNode{}); }

View button(std::function<void()> action, View label) {
    // The label is the only child; an empty label is removed by `makeNode`, leaving a button with
    // no children.
    return makeNode(ButtonNode{std::move(action)}, {std::move(label)});
}

}  // namespace platform::ui
