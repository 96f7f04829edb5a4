/*
 * Builds the three buttons of a card's control cluster in the style the struct holds. body reads
 * the hover flag the host keeps and passes it to buttons, which pairs each kind with its handler
 * and wraps label's view in a plain button. label chooses the classic disc, the traffic-light dot
 * or nothing, by style. Entering or leaving the row flips the flag inside an animation, so the
 * traffic-light glyphs fade together. Tags come from name, e.g. "controlButton.zoom.glyph".
 */
#include "app/panel/WindowControlButtons.h"

#include <string>

#include "platform/observation/Animation.h"

namespace vistrel {

namespace ui = platform::ui;
using platform::observation::Animation;

namespace {

// One kind's symbol names for both styles, and the traffic-light dot's colour.
struct KindLook {
    const char* classicGlyph;
    ui::Paint dot;
    const char* trafficLightGlyph;
};

KindLook lookOf(WindowControlButtons::Kind kind) {
    switch (kind) {
        case WindowControlButtons::Kind::close:
            return {"xmark", ui::Paint::rgb(1.0, 0.36, 0.34), "xmark"};
        case WindowControlButtons::Kind::minimize:
            return {"minus", ui::Paint::rgb(1.0, 0.74, 0.18), "minus"};
        case WindowControlButtons::Kind::zoom:
            // Zoom is the only kind whose two styles use different symbols: diagonal arrows on the
            // disc, a plus on the dot.
            return {"arrow.up.left.and.arrow.down.right", ui::Paint::rgb(0.16, 0.78, 0.30), "plus"};
    }
    // Reached only for a value outside the three enumerators; it yields empty symbol pointers.
    return {};
}

// An empty part tags the button itself ("controlButton.close"); otherwise the part is appended
// ("controlButton.close.disc"). part must not be null, since it is dereferenced.
std::string tagOf(WindowControlButtons::Kind kind, const char* part) {
    std::string tag = std::string("controlButton.") + WindowControlButtons::name(kind);
    if (*part) tag += std::string(".") + part;
    return tag;
}

}  // namespace

const char* WindowControlButtons::name(Kind kind) {
    switch (kind) {
        case Kind::close:
            return "close";
        case Kind::minimize:
            return "minimize";
        case Kind::zoom:
            return "zoom";
    }
    return "?";
}

// A 22-point white disc with a small drop shadow, with the symbol centred above it.
ui::View WindowControlButtons::classicControlButton(Kind kind) {
    return ui::zStack(ui::alignment::center,
                      {ui::Shape::circle()
                           .fill(ui::Paint::white().opacity(0.92))
                           .frame(22, 22)
                           .shadow({ui::Paint::black().opacity(0.25), 2, 0, 1})
                           .tag(tagOf(kind, "disc")),
                       ui::systemImage(lookOf(kind).classicGlyph)
                           .font(ui::Font::system(10, ui::FontWeight::heavy))
                           .foreground(ui::Paint::black().opacity(0.75))
                           .tag(tagOf(kind, "glyph"))});
}

ui::View WindowControlButtons::trafficLightControlButton(Kind kind, bool isClusterHovered) {
    const KindLook look = lookOf(kind);
    ui::View dot =
        ui::Shape::circle()
            .fill(look.dot)
            .frame(12, 12)
            .overlay(ui::Shape::circle().strokeBorder(ui::Paint::black().opacity(0.2), 0.5))
            .tag(tagOf(kind, "dot"));
    // The glyph exists only while the row is hovered; its opacity transition, driven by the
    // animation in clusterHoverChanged, fades it in and out rather than popping.
    ui::View glyph = isClusterHovered ? ui::systemImage(look.trafficLightGlyph)
                                            .font(ui::Font::system(7.5, ui::FontWeight::bold))
                                            .foreground(ui::Paint::black().opacity(0.55))
                                            .transition(ui::Transition::opacity())
                                            .tag(tagOf(kind, "glyph"))
                                      : ui::View();
    // The dot is listed first, so the glyph draws above it.
    return ui::zStack(ui::alignment::center, {dot, glyph});
}

ui::View WindowControlButtons::label(Kind kind, bool isClusterHovered) const {
    switch (style) {
        case WindowControlButtonStyle::classic:
            return classicControlButton(kind);
        case WindowControlButtonStyle::trafficLight:
            return trafficLightControlButton(kind, isClusterHovered);
        case WindowControlButtonStyle::hidden:
            return ui::View();
    }
    return ui::View();
}

std::vector<ui::View> WindowControlButtons::buttons(bool isClusterHovered) const {
    // Each handler is copied into its button's closure, which owns it; an empty handler makes a
    // tap do nothing.
    const std::pair<Kind, std::function<void()>> all[] = {
        {Kind::close, onClose}, {Kind::minimize, onMinimize}, {Kind::zoom, onZoom}};
    std::vector<ui::View> out;
    for (const auto& [kind, action] : all) {
        auto run = action;
        out.push_back(ui::button(
                          [run] {
                              if (run) run();
                          },
                          label(kind, isClusterHovered))
                          .buttonStyle(ui::ButtonStyle::plain)
                          .tag(tagOf(kind, "")));
    }
    return out;
}

void WindowControlButtons::clusterHoverChanged(const ui::State<bool>& isClusterHovered,
                                               bool hovering) {
    // Setting the flag inside the animation makes each view that reads it change over 0.12
    // seconds.
    platform::observation::withAnimation(Animation::easeInOut(0.12),
                                         [&] { isClusterHovered.set(hovering); });
}

ui::View WindowControlButtons::body(ui::BodyContext& context) const {
    // The state is looked up by name in the host, so the flag survives rebuilds of this value
    // type.
    const auto hovered = context.state<bool>("isClusterHovered", false);
    // The widths follow from the spacing: traffic lights 3×12+2×8 = 52 points, classic discs
    // 3×22+2×6 = 78.
    const double spacing = style == WindowControlButtonStyle::trafficLight ? 8 : 6;
    return ui::hStack(spacing, ui::VerticalAlignment::center, buttons(hovered.get()))
        .onHover([hovered](bool inside) { clusterHoverChanged(hovered, inside); })
        .tag("controlButtons");
}

}  // namespace vistrel
