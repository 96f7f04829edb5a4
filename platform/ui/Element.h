// The host's built tree: one element per node of the last build, with its identity, the
// environment in force, its frame after layout and the animation of its last change. Internal
// to the toolkit (the host, layout, renderer and inspector share it).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Spawn.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui::detail {

// A value presented along an animation: `from` at `start`, `to` once it has run.
struct Track {
    double from = 1, to = 1;
    platform::runtime::Instant start{};
    std::optional<Animation> animation;
    double at(platform::runtime::Instant t) const;
};

struct Environment {
    ColorScheme scheme = ColorScheme::light;
    RGBA accent = kStandardBlueLight;
    Font font{};
    std::optional<Paint> foreground;
    std::optional<Paint> tint;
    bool disabled = false;
    int lineLimit = 0;
    TextAlignment textAlignment = TextAlignment::leading;
    ButtonStyle buttonStyle = ButtonStyle::plain;
    ControlSize controlSize = ControlSize::regular;
};

struct Element {
    std::shared_ptr<const Node> node;
    std::uint64_t identity = 0;
    Element* parent = nullptr;
    std::vector<Element*> children;
    Environment env;
    CGRect frame{};
    // Layout cache of this build: the last few proposals and their answers.
    std::array<ProposedSize, 4> proposals{};
    std::array<CGSize, 4> answers{};
    int cached = 0;
    // Animation: the one in force for changes in this subtree, and the one this element's own
    // change was made with (absent when it did not change or changed without animation).
    std::optional<Animation> animationInForce;
    std::optional<Animation> changeAnimation;
    bool inserted = false;
    Track opacity;  // opacity, scale and transition elements
    Track scale;
    bool pressed = false;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&node->payload);
    }
    Element* child() const { return children.empty() ? nullptr : children.front(); }
};

// What the host remembers of one identity between builds.
struct Record {
    std::map<std::string, std::shared_ptr<StateBox>, std::less<>> states;
    ErasedValue changeValue;
    ErasedValue animationValue;
    ErasedValue taskKey;
    std::optional<platform::runtime::JoinHandle<void>> task;
    Track opacity, scale;
    std::optional<ShapeNode> shape;  // to tell a changed paint
    std::optional<CGRect> frame;
    std::function<void()> onDisappear;
    std::uint64_t seenInBuild = 0;
};

struct HostCore : std::enable_shared_from_this<HostCore> {
    View root;
    CGRect frame{};
    std::optional<ColorScheme> scheme;
    std::deque<Element> elements;  // this build's tree; elements[0] is the root wrapper
    Element* rootElement = nullptr;
    std::unordered_map<std::uint64_t, Record> records;
    std::uint64_t builds = 0;
    bool dirty = true;
    bool layoutDirty = true;
    bool rebuildPosted = false;
    std::optional<Animation> pendingAnimation;
    std::unique_ptr<platform::observation::ObservationTracking> trackingHandle;
    std::vector<std::uint64_t> hovered;  // identities of hovered hover handlers, outer first
    std::uint64_t pressedIdentity = 0;

    void markDirty(std::optional<Animation> animation);
    void build();
    void layout();
    void ensure();
};

// Layout (Layout.cpp).
CGSize measure(Element& e, const ProposedSize& proposal);
void place(Element& e, const CGRect& rect);
// Text lines as laid out in `width` (absent: one line per paragraph) (Layout.cpp).
std::vector<std::string> textLines(const TextNode& text, const Environment& env,
                                   std::optional<double> width);
CGSize symbolSize(const Font& font);

// Drawing (Renderer.cpp).
void drawElement(cairo_t* cr, const Element& e, double scale, const Backdrop* backdrop,
                 platform::runtime::Instant now);
// Children from back to front (ViewHost.cpp).
std::vector<Element*> drawOrder(const Element& e);
// Paths (Renderer.cpp).
void shapePath(cairo_t* cr, const Shape& shape, const CGRect& rect);

// Hashing of identities.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    a ^= b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2);
    return a * 0xff51afd7ed558ccdULL;
}

}  // namespace platform::ui::detail
