#include "platform/ui/ViewHost.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/CairoImage.h"
#include "platform/ui/Element.h"

namespace platform::ui {

namespace runtime = platform::runtime;
namespace observation = platform::observation;

namespace detail {

double Track::at(runtime::Instant t) const {
    if (!animation || from == to) return to;
    const double elapsed = std::chrono::duration<double>(t - start).count();
    return from + (to - from) * animation->progress(elapsed);
}

void stateWritten(const std::weak_ptr<HostCore>& host) {
    if (auto core = host.lock()) core->markDirty(observation::currentAnimation());
}

namespace {

constexpr std::uint64_t kRootIdentity = 0x5eed;
constexpr std::uint64_t kExplicitIdentity = 0x1d1d1d;

// What tells siblings apart when they have no explicit identity.
std::uint64_t discriminator(const Node& node) {
    if (const auto* c = std::get_if<ComponentNode>(&node.payload)) return c->type->hash_code();
    return node.payload.index() + 1;
}

bool contains(const CGRect& r, CGPoint p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

// Whether the element itself (not its children) takes the pointer at `p` (inside its frame): a
// shape by what it paints — a stroke without a fill only along its line, so that a border laid
// over a card leaves the card's buttons reachable — and text, images and spinners everywhere.
bool hitsItself(const Element& e, CGPoint p) {
    if (const auto* s = e.as<ShapeNode>()) {
        const bool clearFill = !s->fill || s->fill->tokenValue() == Paint::Token::clear ||
                               s->fill->opacityValue() <= 0;
        if (!clearFill || s->material) return true;
        if (!s->stroke) return false;
        const double band = s->stroke->width / 2 + 1;
        const CGRect& f = e.frame;
        return p.x < f.origin.x + band || p.y < f.origin.y + band ||
               p.x > f.origin.x + f.size.width - band || p.y > f.origin.y + f.size.height - band;
    }
    return e.as<TextNode>() || e.as<ImageNode>() || e.as<SpinnerNode>();
}

bool handlesPointer(const Element& e) {
    return e.as<HoverNode>() || e.as<TapNode>() || e.as<ScrollNode>() || e.as<ButtonNode>();
}

}  // namespace

// Children from back to front.
std::vector<Element*> drawOrder(const Element& e) {
    if (const auto* layer = e.as<LayerNode>(); layer && !layer->overlay && e.children.size() == 2)
        return {e.children[1], e.children[0]};
    return e.children;
}

namespace {

bool hitPath(Element& e, CGPoint p, std::vector<Element*>& path) {
    if (!contains(e.frame, p)) return false;
    path.push_back(&e);
    auto order = drawOrder(e);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (hitPath(**it, p, path)) return true;
    }
    if (hitsItself(e, p) || handlesPointer(e)) return true;
    path.pop_back();
    return false;
}

struct Builder {
    HostCore& core;
    std::deque<Element>& elements;
    std::vector<std::function<void()>> hooks;
    runtime::Instant now = runtime::now();
    bool firstBuild = false;

    void applyEnvironment(const EnvironmentNode& n, Environment& env) {
        if (n.colorScheme) env.scheme = *n.colorScheme;
        if (n.font) env.font = *n.font;
        if (n.foreground) env.foreground = n.foreground;
        if (n.tint) env.tint = n.tint;
        if (n.disabled) env.disabled = env.disabled || *n.disabled;
        if (n.lineLimit) env.lineLimit = *n.lineLimit;
    }

    void animate(Element& e, Record& rec, Track Record::*track, Track Element::*out, double target,
                 bool isNew, const std::optional<Animation>& animation) {
        Track& t = rec.*track;
        if (isNew) {
            t = Track{target, target, now, std::nullopt};
        } else if (t.to != target) {
            t = Track{t.at(now), target, now, animation};
            e.changeAnimation = animation;
        }
        e.*out = t;
    }

    void startTask(Record& rec, const TaskNode& n) {
        if (rec.task) rec.task->cancel();
        rec.task.reset();
        rec.taskKey = n.key;
        auto make = n.make;
        auto* record = &rec;
        hooks.push_back([record, make]() mutable {
            record->task = runtime::spawnFn(runtime::mainQueue(), std::move(make));
        });
    }

    void payloadEffects(Element& e, Record& rec, bool isNew, std::optional<Animation>& animation) {
        const Node& node = *e.node;
        if (const auto* n = std::get_if<AnimationNode>(&node.payload)) {
            if (!isNew && !(rec.animationValue == n->value)) animation = n->animation;
            rec.animationValue = n->value;
        } else if (const auto* n = std::get_if<OpacityNode>(&node.payload)) {
            animate(e, rec, &Record::opacity, &Element::opacity, n->opacity, isNew, animation);
        } else if (const auto* n = std::get_if<ScaleNode>(&node.payload)) {
            animate(e, rec, &Record::scale, &Element::scale, n->scale, isNew, animation);
        } else if (const auto* n = std::get_if<TransitionNode>(&node.payload)) {
            if (isNew && !firstBuild && animation &&
                n->transition.kind != Transition::Kind::identity) {
                rec.opacity = Track{0, 1, now, animation};
                e.changeAnimation = animation;
            } else if (isNew) {
                rec.opacity = Track{};
            }
            e.opacity = rec.opacity;
        } else if (const auto* n = std::get_if<ShapeNode>(&node.payload)) {
            if (!isNew && rec.shape &&
                !(rec.shape->fill == n->fill && rec.shape->stroke == n->stroke &&
                  rec.shape->shape == n->shape))
                e.changeAnimation = animation;
            rec.shape = *n;
        } else if (const auto* n = std::get_if<ChangeNode>(&node.payload)) {
            if (isNew) {
                rec.changeValue = n->value;
                if (n->initial) {
                    auto action = n->action;
                    auto value = n->value;
                    hooks.push_back([action, value] { action(ErasedValue(), value); });
                }
            } else if (!(rec.changeValue == n->value)) {
                auto old = std::exchange(rec.changeValue, n->value);
                auto action = n->action;
                auto value = n->value;
                hooks.push_back([action, old, value] { action(old, value); });
            }
        } else if (const auto* n = std::get_if<AppearNode>(&node.payload)) {
            if (n->onDisappear) rec.onDisappear = n->onDisappear;
            if (isNew && n->onAppear) hooks.push_back(n->onAppear);
        } else if (const auto* n = std::get_if<TaskNode>(&node.payload)) {
            if (isNew || !(rec.taskKey == n->key)) startTask(rec, *n);
        }
    }

    Element* resolve(const View& view, Element* parent, std::uint64_t identity, Environment env,
                     std::optional<Animation> animation) {
        Element& e = elements.emplace_back();
        e.node = view.node();
        e.identity = identity;
        e.parent = parent;
        const Node& node = *e.node;
        if (const auto* n = std::get_if<EnvironmentNode>(&node.payload)) applyEnvironment(*n, env);
        if (const auto* b = std::get_if<ButtonNode>(&node.payload)) {
            env.buttonStyle = b->style;
            env.controlSize = b->controlSize;
            // A tinted bordered button is filled with its tint: its label turns white.
            if (b->style != ButtonStyle::plain && env.tint && !env.foreground)
                env.foreground = Paint::white();
        }
        if (const auto* t = std::get_if<TextNode>(&node.payload))
            env.textAlignment = t->multilineAlignment;
        e.env = env;
        Record& rec = core.records[identity];
        const bool isNew = rec.seenInBuild == 0;
        rec.seenInBuild = core.builds;
        e.inserted = isNew;
        payloadEffects(e, rec, isNew, animation);
        e.animationInForce = animation;
        if (identity == core.pressedIdentity) e.pressed = true;

        if (const auto* c = std::get_if<ComponentNode>(&node.payload)) {
            BodyContext context(core, e);
            View body = c->body(context);
            if (!body.isEmpty())
                e.children.push_back(resolve(body, &e, mix(identity, 1), env, animation));
            return &e;
        }
        std::vector<std::pair<std::uint64_t, int>> ordinals;
        for (const View& child : node.children) {
            const Node& c = *child.node();
            std::uint64_t id;
            if (const auto* explicitID = std::get_if<IdentityNode>(&c.payload)) {
                id = mix(mix(identity, kExplicitIdentity), explicitID->hash);
            } else {
                const std::uint64_t d = discriminator(c);
                auto it = std::find_if(ordinals.begin(), ordinals.end(),
                                       [d](const auto& o) { return o.first == d; });
                if (it == ordinals.end()) it = ordinals.insert(ordinals.end(), {d, 0});
                id = mix(mix(identity, d), static_cast<std::uint64_t>(it->second++));
            }
            e.children.push_back(resolve(child, &e, id, env, animation));
        }
        return &e;
    }
};

}  // namespace

void HostCore::markDirty(std::optional<Animation> animation) {
    dirty = true;
    if (animation) pendingAnimation = animation;
    if (rebuildPosted || !runtime::installedRuntime()) return;
    rebuildPosted = true;
    runtime::mainQueue().async([weak = weak_from_this()] {
        if (auto core = weak.lock()) {
            core->rebuildPosted = false;
            core->ensure();
        }
    });
}

void HostCore::build() {
    ++builds;
    dirty = false;
    layoutDirty = true;
    const auto animation = std::exchange(pendingAnimation, std::nullopt);
    if (trackingHandle) trackingHandle->cancel();
    std::deque<Element> fresh;
    Builder builder{*this, fresh};
    builder.firstBuild = builds == 1;
    const SystemAppearance appearance = systemAppearance();
    Environment env;
    env.scheme = scheme.value_or(appearance.scheme);
    env.accent = appearance.accent;
    Element* newRoot = nullptr;
    auto weak = weak_from_this();
    trackingHandle =
        std::make_unique<observation::ObservationTracking>(observation::ObservationTracking::track(
            [&] {
                if (!root.isEmpty())
                    newRoot = builder.resolve(root, nullptr, kRootIdentity, env, animation);
            },
            [weak] {
                if (auto core = weak.lock()) core->markDirty(observation::currentAnimation());
            }));
    // Views that left: their disappear hooks run first, their tasks end with them.
    std::vector<std::function<void()>> disappeared;
    for (auto it = records.begin(); it != records.end();) {
        if (it->second.seenInBuild == builds) {
            ++it;
            continue;
        }
        if (it->second.task) it->second.task->cancel();
        if (it->second.onDisappear) disappeared.push_back(std::move(it->second.onDisappear));
        it = records.erase(it);
    }
    elements.swap(fresh);
    rootElement = newRoot;
    for (auto& hook : disappeared) hook();
    for (auto& hook : builder.hooks) hook();
}

void HostCore::layout() {
    layoutDirty = false;
    if (!rootElement) return;
    for (Element& e : elements) e.cached = 0;
    const CGSize size = frame.size;
    const CGSize fit = measure(*rootElement, {size.width, size.height});
    place(*rootElement, {{(size.width - fit.width) / 2, (size.height - fit.height) / 2}, fit});
}

void HostCore::ensure() {
    if (dirty) build();
    if (layoutDirty) layout();
}

}  // namespace detail

using detail::Element;
using detail::HostCore;

std::shared_ptr<detail::StateBox> BodyContext::slot(const char* name) {
    auto& rec = host_.records[element_.identity];
    auto& box = rec.states[name];
    if (!box) box = std::make_shared<detail::StateBox>();
    return box;
}

std::weak_ptr<HostCore> BodyContext::host() const { return host_.weak_from_this(); }

ColorScheme BodyContext::colorScheme() const { return element_.env.scheme; }

std::shared_ptr<void> BodyContext::environmentObject(const std::type_info& type) const {
    for (const Element* e = &element_; e; e = e->parent) {
        if (const auto* n = e->as<EnvironmentNode>(); n && n->object && *n->object->first == type)
            return n->object->second;
    }
    return nullptr;
}

ViewHost::ViewHost(View root) : core_(std::make_shared<HostCore>()) {
    core_->root = std::move(root);
}

ViewHost::~ViewHost() {
    if (core_->trackingHandle) core_->trackingHandle->cancel();
    for (auto& [id, rec] : core_->records) {
        if (rec.task) rec.task->cancel();
    }
}

void ViewHost::setRoot(View root) {
    core_->root = std::move(root);
    core_->dirty = true;
    core_->ensure();
}

void ViewHost::setFrame(CGRect frame) {
    if (frame.size != core_->frame.size) core_->layoutDirty = true;
    core_->frame = frame;
}

CGRect ViewHost::frame() const { return core_->frame; }

CGSize ViewHost::fittingSize() {
    core_->ensure();
    if (!core_->rootElement) return {};
    for (Element& e : core_->elements) e.cached = 0;
    const CGSize size = detail::measure(*core_->rootElement, {});
    core_->layoutDirty = true;
    return size;
}

void ViewHost::setColorScheme(std::optional<ColorScheme> scheme) {
    core_->scheme = scheme;
    core_->dirty = true;
}

bool ViewHost::rebuildIfNeeded() {
    const bool was = core_->dirty;
    core_->ensure();
    return was;
}

bool ViewHost::needsRebuild() const { return core_->dirty; }

void ViewHost::rebuild() {
    core_->dirty = true;
    core_->ensure();
}

std::uint64_t ViewHost::buildCount() const { return core_->builds; }

const Element* ViewHost::rootElement() {
    core_->ensure();
    return core_->rootElement;
}

namespace {

Element* findByIdentity(HostCore& core, std::uint64_t identity) {
    for (Element& e : core.elements) {
        if (e.identity == identity) return &e;
    }
    return nullptr;
}

std::vector<Element*> pathAt(HostCore& core, CGPoint p) {
    std::vector<Element*> path;
    core.ensure();
    if (core.rootElement) detail::hitPath(*core.rootElement, p, path);
    return path;
}

void updateHover(HostCore& core, const std::vector<Element*>& path) {
    std::vector<std::uint64_t> now;
    for (Element* e : path) {
        if (e->as<HoverNode>()) now.push_back(e->identity);
    }
    const auto before = core.hovered;
    core.hovered = now;
    auto has = [](const std::vector<std::uint64_t>& list, std::uint64_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    // Leaves first, innermost first; then enters, outermost first.
    std::vector<std::function<void(bool)>> leaves, enters;
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        if (has(now, *it)) continue;
        if (Element* e = findByIdentity(core, *it)) leaves.push_back(e->as<HoverNode>()->action);
    }
    for (std::uint64_t id : now) {
        if (has(before, id)) continue;
        if (Element* e = findByIdentity(core, id)) enters.push_back(e->as<HoverNode>()->action);
    }
    for (auto& leave : leaves) {
        if (leave) leave(false);
    }
    for (auto& enter : enters) {
        if (enter) enter(true);
    }
}

Element* deepest(const std::vector<Element*>& path, bool (*match)(const Element&)) {
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (match(**it)) return *it;
    }
    return nullptr;
}

bool isTappable(const Element& e) { return e.as<TapNode>() || e.as<ButtonNode>(); }

}  // namespace

void ViewHost::pointerMoved(CGPoint point) { updateHover(*core_, pathAt(*core_, point)); }

void ViewHost::pointerExited() { updateHover(*core_, {}); }

void ViewHost::pointerDown(CGPoint point) {
    Element* target = deepest(pathAt(*core_, point), isTappable);
    core_->pressedIdentity = 0;
    if (!target || target->env.disabled) return;
    core_->pressedIdentity = target->identity;
    target->pressed = true;
}

void ViewHost::pointerUp(CGPoint point) {
    const std::uint64_t pressed = std::exchange(core_->pressedIdentity, 0);
    if (Element* e = findByIdentity(*core_, pressed)) e->pressed = false;
    if (!pressed) return;
    Element* target = deepest(pathAt(*core_, point), isTappable);
    if (!target || target->identity != pressed || target->env.disabled) return;
    if (const auto* tap = target->as<TapNode>()) {
        if (tap->action) tap->action();
    } else if (const auto* b = target->as<ButtonNode>()) {
        if (b->action) b->action();
    }
}

void ViewHost::click(CGPoint point) {
    pointerDown(point);
    pointerUp(point);
}

void ViewHost::scrollWheel(CGPoint point, const ScrollEvent& event) {
    Element* target = deepest(pathAt(*core_, point),
                              [](const Element& e) { return e.as<ScrollNode>() != nullptr; });
    if (target) target->as<ScrollNode>()->action(event);
}

bool ViewHost::keyDown(const KeyEvent&) { return false; }

void ViewHost::draw(cairo_t* cr, double scale, const Backdrop* backdrop) {
    core_->ensure();
    if (core_->rootElement)
        detail::drawElement(cr, *core_->rootElement, scale, backdrop, runtime::now());
}

platform::cf::ImageRef ViewHost::render(double scale, const Backdrop* backdrop) {
    core_->ensure();
    const int width = static_cast<int>(std::ceil(core_->frame.size.width * scale));
    const int height = static_cast<int>(std::ceil(core_->frame.size.height * scale));
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    draw(cr, scale, backdrop);
    cairo_destroy(cr);
    auto image = imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace platform::ui
