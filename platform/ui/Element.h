// The host's built tree: one element per node of the last build, with its identity, the
// environment in force, its frame after layout and the animation of its last change. Internal
// to the toolkit (the host, layout, renderer, inspector and nodes share it).
#pragma once

#include <any>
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
#include "platform/ui/AnimatedValue.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/nodes/Node.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui::detail {

using Track = AnimatedValue;

struct Environment {
    ColorScheme scheme = ColorScheme::light;
    RGBA accent = kStandardBlueLight;
    Font font{};
    std::optional<Paint> foreground;
    std::optional<Paint> tint;
    bool disabled = false;
    int lineLimit = 0;
    TextAlignment textAlignment = TextAlignment::leading;
    TruncationMode truncation = TruncationMode::tail;
    ButtonStyle buttonStyle = ButtonStyle::plain;
    ControlSize controlSize = ControlSize::regular;
    std::optional<std::string> help;
};

struct Record;

struct Element {
    std::shared_ptr<const Node> node;
    Record* record = nullptr;  // the host's record of this identity (stable while it is seen)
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
    bool removing = false;  // kept in the tree until its removal transition ends
    Track opacity;          // opacity, scale and transition elements
    Track scale;
    bool pressed = false;
    bool hovered = false;
    bool focused = false;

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
    Track offsetX = Track::resting(0), offsetY = Track::resting(0);
    std::array<Track, 4> frame{};  // x, y, width, height of an animated frame
    bool frameKnown = false;
    std::shared_ptr<const Node> shape;  // to tell a changed paint
    std::any control;                   // what a control keeps between builds (a caret)
    std::function<void()> onDisappear;
    std::uint64_t seenInBuild = 0;
};

// A view removed in an animated change, kept in the tree below its old parent until its
// removal transition ends.
struct Leaving {
    View view;
    std::uint64_t identity = 0;
    std::uint64_t parent = 0;
    std::size_t index = 0;  // among the parent's children when it left
    Track opacity, scale;   // heading for 0 (or staying at 1 where the transition does not)
    platform::runtime::Instant end{};
    std::optional<Animation> animation;
};

struct Builder;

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
    bool builtSinceLayout = false;
    bool rebuildPosted = false;
    std::optional<Animation> pendingAnimation;
    std::unique_ptr<platform::observation::ObservationTracking> trackingHandle;
    std::vector<std::uint64_t> hovered;  // identities of hovered hover handlers, outer first
    std::uint64_t pressedIdentity = 0;
    bool dragging = false;              // the pressed node tracks drags
    std::uint64_t focusedIdentity = 0;  // the focused control, 0 for none
    std::uint64_t hoveredControl = 0;   // the tappable view under the pointer
    std::vector<Leaving> leaving;       // removed views on their way out
    MenuPresenter menuPresenter;        // who shows the views' menus

    void markDirty(std::optional<Animation> animation);
    void build();
    // Keeps the views that this build removed with a transition, built again into `fresh`.
    void startLeaving(Builder& builder, std::deque<Element>& fresh);
    void layout();
    void ensure();
    Element* find(std::uint64_t identity);
};

// Gives the keyboard focus to the element of `identity` (0: to none), telling the element
// that loses it and the one that gains it (ViewHost.cpp).
void moveFocus(HostCore& core, std::uint64_t identity);

// The frame `e` is presented at at `t` (its laid-out frame unless it animates a change of it).
CGRect presentedFrame(const Element& e, platform::runtime::Instant t);
// After a layout: each frame that animates heads for its new place (`animated`: the layout
// follows a build, whose animations apply).
void animateFrames(HostCore& core, bool animated);

// Layout (Layout.cpp): measure with the element's cache, place in a frame.
CGSize measure(Element& e, const ProposedSize& proposal);
void place(Element& e, const CGRect& rect);
CGRect aligned(const CGRect& box, CGSize size, Alignment a);
std::optional<double> minus(std::optional<double> v, double d);

// Drawing (Renderer.cpp).
void drawElement(DrawPass& pass, const Element& e);
void drawChildren(DrawPass& pass, const Element& e);
// The children drawn `scale` times their size about the point `about`.
void drawChildrenScaled(DrawPass& pass, const Element& e, double scale, CGPoint about);
// The children painted as one layer at `alpha` (a group only when it is not 1).
void drawChildrenAtAlpha(DrawPass& pass, const Element& e, double alpha);
// Limits the next group to the element's frame grown by `margin` plus a tenth of its size.
// Paired with cairo_restore.
void clipForGroup(cairo_t* cr, const Element& e, double margin);
void blurSurface(cairo_surface_t* surface, double sigma);
void shapePath(cairo_t* cr, const Shape& shape, const CGRect& rect);
void setSource(cairo_t* cr, RGBA c);
RGBA resolved(const Paint& paint, const Environment& env);
RGBA foregroundOf(const Environment& env);
// The device-space box of `rect` grown by `margin` user units, whole pixels.
struct DeviceBox {
    int x = 0, y = 0, width = 0, height = 0;
};
DeviceBox deviceBox(cairo_t* cr, const CGRect& rect, double margin);

// Animates `track` (kept in the record) toward `target` with `animation`; `out` is what the
// element presents.
void animateTrack(BuildPass& pass, Element& e, Track& track, Track& out, double target, bool isNew,
                  const std::optional<Animation>& animation);

// Hashing of identities.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    a ^= b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2);
    return a * 0xff51afd7ed558ccdULL;
}

}  // namespace platform::ui::detail
