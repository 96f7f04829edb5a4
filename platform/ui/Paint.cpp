/*
 * Resolves symbolic paints to colours: `base` picks each token's colour for the scheme (or the
 * given accent or custom colour) and `resolve` scales its alpha by the paint's opacity.
 * `description` names a paint for messages, and `lookOf` gives each material's blur and tint per
 * scheme. The system appearance is kept in a context slot and is read and written as a whole under
 * its mutex.
 */
#include "platform/ui/Paint.h"

#include <mutex>
#include <sstream>

#include "platform/runtime/ProcessContext.h"

namespace platform::ui {

namespace {

RGBA schemed(ColorScheme scheme, RGBA light, RGBA dark) {
    return scheme == ColorScheme::light ? light : dark;
}

// Each token has its own light and dark variant. Primary and secondary are translucent black in
// light and translucent white in dark. A value outside the enumeration yields a default RGBA,
// which is opaque black.
RGBA base(Paint::Token token, ColorScheme scheme, RGBA accent, RGBA custom) {
    using T = Paint::Token;
    switch (token) {
        case T::custom:
            return custom;
        case T::primary:
            return schemed(scheme, {0, 0, 0, 0.85}, {1, 1, 1, 0.9});
        case T::secondary:
            return schemed(scheme, {0, 0, 0, 0.5}, {1, 1, 1, 0.55});
        case T::accent:
            return accent;
        case T::clear:
            return {0, 0, 0, 0};
        case T::white:
            return {1, 1, 1, 1};
        case T::black:
            return {0, 0, 0, 1};
        case T::blue:
            return schemed(scheme, kStandardBlueLight, kStandardBlueDark);
        case T::red:
            return schemed(scheme, {1.0, 0.231, 0.188, 1}, {1.0, 0.271, 0.227, 1});
        case T::green:
            return schemed(scheme, {0.204, 0.78, 0.349, 1}, {0.188, 0.82, 0.345, 1});
        case T::orange:
            return schemed(scheme, {1.0, 0.584, 0.0, 1}, {1.0, 0.624, 0.039, 1});
        case T::yellow:
            return schemed(scheme, {1.0, 0.8, 0.0, 1}, {1.0, 0.839, 0.039, 1});
        case T::gray:
            return schemed(scheme, {0.557, 0.557, 0.576, 1}, {0.596, 0.596, 0.616, 1});
    }
    return {};
}

const char* tokenName(Paint::Token token) {
    using T = Paint::Token;
    switch (token) {
        case T::custom:
            return "custom";
        case T::primary:
            return "primary";
        case T::secondary:
            return "secondary";
        case T::accent:
            return "accent";
        case T::clear:
            return "clear";
        case T::white:
            return "white";
        case T::black:
            return "black";
        case T::blue:
            return "blue";
        case T::red:
            return "red";
        case T::green:
            return "green";
        case T::orange:
            return "orange";
        case T::yellow:
            return "yellow";
        case T::gray:
            return "gray";
    }
    return "?";
}

struct Appearance {
    std::mutex mutex;
    SystemAppearance value;  // guarded by mutex
};

constinit const runtime::ContextSlot<Appearance> appearanceSlot{
    [] { return std::make_shared<Appearance>(); }};

}  // namespace

RGBA Paint::resolve(ColorScheme scheme, RGBA accent) const {
    RGBA c = base(token_, scheme, accent, rgb_);
    // Example: primary in light (alpha 0.85) at opacity 0.5 resolves to alpha 0.425. A custom
    // colour starts at alpha 1, as `rgb` builds it.
    c.alpha *= opacity_;
    return c;
}

std::string Paint::description() const {
    std::ostringstream out;
    // Custom paints print their channels only. The opacity suffix appears just when the opacity is
    // not 1, as in "secondary × 0.5".
    if (token_ == Token::custom) {
        out << "rgb(" << rgb_.red << ", " << rgb_.green << ", " << rgb_.blue << ")";
    } else {
        out << tokenName(token_);
    }
    if (opacity_ != 1) out << " × " << opacity_;
    return out.str();
}

MaterialLook lookOf(Material material, ColorScheme scheme) {
    const bool light = scheme == ColorScheme::light;
    // Only the tint's colour comes from these; its alpha is set per material. Thicker materials
    // blur more and tint more opaquely: regular in dark is a blur of 20 with a tint of (0.1, 0.1,
    // 0.12, 0.65).
    const RGBA white{1, 1, 1, 0}, black{0.1, 0.1, 0.12, 0};
    auto tint = [&](double a) {
        RGBA c = light ? white : black;
        c.alpha = a;
        return c;
    };
    switch (material) {
        case Material::ultraThin:
            return {12, tint(light ? 0.30 : 0.35)};
        case Material::thin:
            return {16, tint(light ? 0.45 : 0.5)};
        case Material::regular:
            return {20, tint(light ? 0.62 : 0.65)};
        case Material::thick:
            return {24, tint(light ? 0.78 : 0.8)};
    }
    return {};
}

SystemAppearance systemAppearance() {
    Appearance& appearance = appearanceSlot.get();
    // Returns a copy taken under the lock, so a reader never sees a scheme and an accent from two
    // different writes.
    std::lock_guard lock(appearance.mutex);
    return appearance.value;
}

void setSystemAppearance(SystemAppearance a) {
    Appearance& appearance = appearanceSlot.get();
    std::lock_guard lock(appearance.mutex);
    appearance.value = a;
}

}  // namespace platform::ui
