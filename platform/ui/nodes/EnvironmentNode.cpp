// The environment a subtree inherits: colour scheme, font, foreground and tint, disabling
// (combined with the surroundings: a subtree is disabled when it or any ancestor is), the
// line limit, the truncation mode, a help hint and objects placed for the components below.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// Each modifier makes its own node with one field set. Fields left unset leave the inherited value
// unchanged.
class EnvironmentNode final : public Node {
  public:
    std::optional<ColorScheme> colorScheme;
    std::optional<Font> font;
    std::optional<Paint> foreground;
    std::optional<Paint> tint;
    std::optional<bool> disabled;
    std::optional<int> lineLimit;
    std::optional<TruncationMode> truncation;
    std::optional<std::string> help;
    // This pairs with `object`: a node holds at most one object, found by its exact type.
    const std::type_info* objectType = nullptr;
    std::shared_ptr<void> object;

    std::string kind(const Element&) const override { return "environment"; }

    void adjustEnvironment(detail::Environment& env) const override {
        if (colorScheme) env.scheme = *colorScheme;
        if (font) env.font = *font;
        // Foreground, tint and help are copied as optionals; they are set only when given.
        if (foreground) env.foreground = foreground;
        if (tint) env.tint = tint;
        // Disabling is combined with OR, so `disabled(false)` under a disabled ancestor does not
        // enable the subtree.
        if (disabled) env.disabled = env.disabled || *disabled;
        if (lineLimit) env.lineLimit = *lineLimit;
        if (truncation) env.truncation = *truncation;
        if (help) env.help = help;
    }

    std::shared_ptr<void> environmentObject(const std::type_info& type) const override {
        // The object is returned only on an exact type match; any other type gets `nullptr`.
        return objectType && *objectType == type ? object : nullptr;
    }
};

template <class Set>
View withEnvironment(const View& v, Set set) {
    auto n = std::make_shared<EnvironmentNode>();
    set(*n);
    return v.wrap(std::move(n));
}

}  // namespace

View View::colorScheme(ColorScheme scheme) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.colorScheme = scheme; });
}
// Passing `nullopt` leaves the inherited scheme in place.
View View::colorScheme(std::optional<ColorScheme> scheme) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.colorScheme = scheme; });
}
View View::font(Font font) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.font = font; });
}
View View::foreground(Paint paint) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.foreground = paint; });
}
View View::tint(Paint paint) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.tint = paint; });
}
View View::disabled(bool disabled) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.disabled = disabled; });
}
View View::lineLimit(int lines) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.lineLimit = lines; });
}
View View::truncationMode(TruncationMode mode) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.truncation = mode; });
}
View View::help(std::string hint) const {
    return withEnvironment(*this, [&](EnvironmentNode& n) { n.help = std::move(hint); });
}
View View::environmentObject(const std::type_info& type, std::shared_ptr<void> object) const {
    // Both fields are set together, so a node never holds an object without its type.
    return withEnvironment(*this, [&](EnvironmentNode& n) {
        n.objectType = &type;
        n.object = std::move(object);
    });
}

}  // namespace platform::ui
