// The inspector: finds views of a host's laid-out tree by tag, kind or text and reads what the
// platform's view inspection would show of each — its frame (host coordinates, points), the
// resolved paints of its shape or text, a text's bold runs, font, opacity (its own and through its
// ancestors, also as presented at a time during an animation), scale, stroke, shadows, visibility,
// enabled state, the animation of its last change, its transition and accessibility. Tests assert
// numbers and structure with it, never pixels. An inspected view is valid until the host
// rebuilds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {

namespace detail {
struct Element;
}

struct InspectedStroke {
    RGBA colour;
    double width = 0;
    StrokePlacement placement = StrokePlacement::centered;
    double miterLimit = 10;
};

struct InspectedShadow {
    RGBA colour;
    double radius = 0, x = 0, y = 0;
};

class InspectedView {
  public:
    explicit InspectedView(const detail::Element* element) : e_(element) {}

    // "vStack", "hStack", "zStack", "grid", "spacer", "text", "image", "shape", "color",
    // "spinner", "button", a modifier's name ("frame", "padding", "opacity", …) or, for a
    // component, its type's name.
    std::string kind() const;
    std::optional<std::string> tag() const;
    CGRect frame() const;
    std::vector<InspectedView> children() const;
    std::optional<InspectedView> parent() const;
    // The first view at or below this one (looking through single-child modifiers) that holds
    // what is asked for.
    std::optional<std::string> text() const;     // as shown
    std::optional<std::string> textKey() const;  // the localizable key ("" for verbatim)
    // The byte ranges of `text()` drawn bold (none when there is no text).
    std::vector<TextRange> boldRuns() const;
    // A text's lines as drawn in its frame (a line too wide cut with an ellipsis), as strings
    // and with the bold runs of each line.
    std::vector<std::string> shownLines() const;
    std::vector<StyledText> shownStyledLines() const;
    std::optional<std::string> symbol() const;  // a system symbol's name
    bool hasBitmap() const;
    std::optional<ShapeKind> shapeKind() const;
    std::optional<double> cornerRadius() const;
    bool continuousCorners() const;
    std::optional<RGBA> fill() const;
    std::optional<Material> material() const;
    std::optional<InspectedStroke> stroke() const;
    // Text and symbol colour (the foreground in force at the content).
    RGBA foreground() const;
    Font font() const;
    ColorScheme colorScheme() const;
    // The first clip at or below this view (through modifiers): its shape, drawn in its frame.
    std::optional<InspectedView> clip() const;
    std::optional<Shape> clipShape() const;
    // Shadows applied to this view by its own modifiers, in the order applied (outermost last).
    std::vector<InspectedShadow> shadows() const;
    // Spacing and alignment of the stack at or below.
    std::optional<double> spacing() const;
    // Opacity: this view's own modifiers, and through all its ancestors; the presented value
    // at `at` follows running animations.
    double opacity() const;
    double effectiveOpacity() const;
    double presentedOpacity(platform::runtime::Instant at) const;
    double scale() const;
    double presentedScale(platform::runtime::Instant at) const;
    // The distance this view's own offsets move it, and where it is presented at `at` (its
    // offsets and its frame along running animations).
    CGPoint offset() const;
    CGRect presentedFrame(platform::runtime::Instant at) const;
    bool isVisible() const;  // effective opacity above zero
    bool isEnabled() const;
    // Whether the control at or below has the keyboard focus.
    bool isFocused() const;
    // Whether the view is on its way out (kept until its removal transition ends).
    bool isLeaving() const;
    std::optional<Animation> animation() const;  // of this view's last change, looking through
    std::optional<Transition> transition() const;
    std::optional<std::string> accessibilityLabel() const;
    std::optional<std::string> accessibilityValue() const;
    // The accessibility hint, or else the help hint of a control.
    std::optional<std::string> accessibilityHint() const;

    // Searches in this subtree (itself included), in tree order. Views on their way out (kept
    // until their removal transition ends) are left out: they are gone for what the tree holds;
    // `findLeaving` finds them. A search for one view ends at the first match; `findAll`,
    // `findWhere` (every view `match` accepts) and `findKind` walk the subtree once.
    std::optional<InspectedView> find(const std::string& tag) const;
    std::optional<InspectedView> findLeaving(const std::string& tag) const;
    std::vector<InspectedView> findAll(const std::string& tag) const;
    std::vector<InspectedView> findWhere(
        const std::function<bool(const InspectedView&)>& match) const;
    std::optional<InspectedView> findText(const std::string& text) const;
    std::vector<InspectedView> findKind(const std::string& kind) const;

    const detail::Element* element() const { return e_; }

  private:
    const detail::Element* e_;
};

class Inspector {
  public:
    // Builds and lays out the host when it needs it.
    explicit Inspector(ViewHost& host);
    std::optional<InspectedView> root() const;
    std::optional<InspectedView> find(const std::string& tag) const;
    std::optional<InspectedView> findLeaving(const std::string& tag) const;
    std::vector<InspectedView> findAll(const std::string& tag) const;
    std::vector<InspectedView> findWhere(
        const std::function<bool(const InspectedView&)>& match) const;
    std::optional<InspectedView> findText(const std::string& text) const;
    std::vector<InspectedView> findKind(const std::string& kind) const;
    // How many views the tree holds (those on their way out left out).
    std::size_t count() const;

  private:
    const detail::Element* root_;
};

}  // namespace platform::ui
