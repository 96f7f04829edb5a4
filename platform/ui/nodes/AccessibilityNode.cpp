// Accessibility: a label, a value and a hint read by assistive technology.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// Each modifier call makes its own node with one field set, so chaining a label and a value nests
// two nodes.
class AccessibilityNode final : public Node {
  public:
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> hint;

    std::string kind(const Element&) const override { return "accessibility"; }
    // All three fields are written, unset ones as empty, over whatever the inspection held.
    void inspect(detail::Inspection& i, const Element&) const override {
        i.accessibilityLabel = label;
        i.accessibilityValue = value;
        i.accessibilityHint = hint;
    }
};

template <class Set>
View accessible(const View& v, Set set) {
    auto n = std::make_shared<AccessibilityNode>();
    set(*n);
    return v.wrap(std::move(n));
}

}  // namespace

View View::accessibilityLabel(std::string label) const {
    // Capturing by reference is fine, because `set` runs inside `accessible` before this call
    // returns.
    return accessible(*this, [&](AccessibilityNode& n) { n.label = std::move(label); });
}
View View::accessibilityValue(std::string value) const {
    return accessible(*this, [&](AccessibilityNode& n) { n.value = std::move(value); });
}
View View::accessibilityHint(std::string hint) const {
    return accessible(*this, [&](AccessibilityNode& n) { n.hint = std::move(hint); });
}

}  // namespace platform::ui
