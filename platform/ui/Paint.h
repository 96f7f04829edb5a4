// Colours of the view toolkit. A paint stays symbolic (a token and an opacity) until it is drawn
// or inspected, and is then resolved with the colour scheme in force and the accent colour, as
// the platform's semantic colours are. Materials are the translucent backdrops: a blur of what
// lies behind and a tint, both chosen by the scheme.
#pragma once

#include <cstdint>
#include <string>

namespace platform::ui {

enum class ColorScheme { light, dark };

// An sRGB colour with straight (not premultiplied) alpha, each part from 0 to 1.
struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Paint {
  public:
    enum class Token {
        custom,     // the sRGB colour given
        primary,    // the scheme's primary foreground (text, shapes without a colour)
        secondary,  // the scheme's dimmed foreground
        accent,     // the user's accent colour
        clear,
        white,
        black,
        blue,  // the platform's standard blue
        red,
        green,
        orange,
        yellow,
        gray,
    };

    constexpr Paint() = default;
    static constexpr Paint rgb(double r, double g, double b) {
        return Paint(Token::custom, {r, g, b, 1}, 1);
    }
    static constexpr Paint token(Token t) { return Paint(t, {}, 1); }
    static constexpr Paint primary() { return token(Token::primary); }
    static constexpr Paint secondary() { return token(Token::secondary); }
    static constexpr Paint accent() { return token(Token::accent); }
    static constexpr Paint clear() { return token(Token::clear); }
    static constexpr Paint white() { return token(Token::white); }
    static constexpr Paint black() { return token(Token::black); }
    static constexpr Paint blue() { return token(Token::blue); }
    static constexpr Paint red() { return token(Token::red); }
    static constexpr Paint green() { return token(Token::green); }
    static constexpr Paint orange() { return token(Token::orange); }
    static constexpr Paint gray() { return token(Token::gray); }

    // The same paint at `opacity` times its opacity.
    constexpr Paint opacity(double opacity) const {
        Paint p = *this;
        p.opacity_ *= opacity;
        return p;
    }

    Token tokenValue() const { return token_; }
    double opacityValue() const { return opacity_; }
    // The colour in `scheme` with `accent` as the accent colour.
    RGBA resolve(ColorScheme scheme, RGBA accent) const;
    std::string description() const;  // "accent × 0.85", "rgb(1, 0.36, 0.34)"

    friend bool operator==(const Paint&, const Paint&) = default;

  private:
    constexpr Paint(Token t, RGBA rgb, double opacity) : token_(t), rgb_(rgb), opacity_(opacity) {}
    Token token_ = Token::primary;
    RGBA rgb_{};
    double opacity_ = 1;
};

// The platform's standard blue: the accent colour when the user chose none.
inline constexpr RGBA kStandardBlueLight{0.0, 0.478, 1.0, 1};
inline constexpr RGBA kStandardBlueDark{0.039, 0.518, 1.0, 1};

enum class Material { ultraThin, thin, regular, thick };

// How a material looks in a scheme: the blur radius (points) of the backdrop and the tint laid
// over it. Ultra-thin is the most transparent.
struct MaterialLook {
    double blurRadius = 0;
    RGBA tint;
};
MaterialLook lookOf(Material material, ColorScheme scheme);

// The system appearance the views follow when no subtree sets a scheme, and the accent colour.
// Process-wide; a host (the simulated machine, a test) sets it; safe from any thread.
struct SystemAppearance {
    ColorScheme scheme = ColorScheme::light;
    RGBA accent = kStandardBlueLight;
};
SystemAppearance systemAppearance();
void setSystemAppearance(SystemAppearance appearance);

}  // namespace platform::ui
