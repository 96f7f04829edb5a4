/*
 * Builds a tree of Elements from a declarative View tree, keeps per-view state in Records keyed by
 * a stable identity across rebuilds, and routes pointer, scroll and key input into that tree. A
 * state write calls markDirty, which posts one deferred ensure on the main queue, and ensure runs
 * build then layout. build resolves the root through a Builder, keeps removed views that have a
 * transition as leaving ghosts until their animation ends, sweeps Records not seen in the build,
 * then swaps in the new tree. Press, focus and hover are kept in HostCore by identity, so each
 * build can apply them again to fresh Elements.
 */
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

// A new element starts at rest on the target, with no animation. Otherwise retarget decides
// whether the value moves, and only then is the animation stored on the element. Either way `out`
// receives a copy of the updated track.
void animateTrack(BuildPass& pass, Element& e, Track& t, Track& out, double target, bool isNew,
                  const std::optional<Animation>& animation) {
    if (isNew) {
        t = Track::resting(target);
    } else if (t.retarget(target, pass.now, animation)) {
        e.changeAnimation = animation;
    }
    out = t;
}

void stateWritten(const std::weak_ptr<HostCore>& host) {
    // The host is held weakly, so a state box that outlives its host does nothing when written.
    if (auto core = host.lock()) core->markDirty(observation::currentAnimation());
}

namespace {

// Seed identity for the root element; every other identity is mixed down from it.
constexpr std::uint64_t kRootIdentity = 0x5eed;
// Mixed in before an explicit identity, so explicit identities are kept apart from the
// discriminator-and-ordinal identities.
constexpr std::uint64_t kExplicitIdentity = 0x1d1d1d;

bool contains(const CGRect& r, CGPoint p) {
    // Half-open on the far edges: a rect at x 0 with width 10 contains x 9.9 but not x 10, so two
    // touching frames never both claim a point.
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

bool handlesPointer(const Node& n) {
    // Any kind of input handling makes the whole frame hit, even where the node does not draw.
    return n.handlesHover() || n.isTappable() || n.handlesScroll() || n.isFocusable();
}

// A view on its way out takes no input.
bool hitPath(Element& e, CGPoint p, std::vector<Element*>& path) {
    // `path` collects elements from the root down to the innermost hit. Children are tried in
    // reverse draw order, so the topmost drawn child wins. If no child hits and the element
    // neither hits itself nor handles input, it is popped again, so a miss leaves `path`
    // unchanged.
    if (e.removing || !contains(e.frame, p)) return false;
    path.push_back(&e);
    auto order = e.node->drawOrder(e);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (hitPath(**it, p, path)) return true;
    }
    if (e.node->hitsItself(e, p) || handlesPointer(*e.node)) return true;
    path.pop_back();
    return false;
}

}  // namespace

// One build of the tree from the root view.
struct Builder {
    // Shared with the host: records, focus, press and the leaving list are read and written during
    // the build.
    HostCore& core;
    // The new tree being filled; a deque, so earlier Elements stay at fixed addresses while more
    // are appended.
    std::deque<Element>& elements;
    // Per-build time, leaving context and hooks to run after the tree is swapped in.
    BuildPass pass;
    std::vector<std::uint64_t> cameBack;  // leaving views that are in the tree again

    // Appends the element in preorder, then resolves its children recursively, so `elements` ends
    // up in tree order for the live views.
    Element* resolve(const View& view, Element* parent, std::uint64_t identity, Environment env,
                     std::optional<Animation> animation) {
        Element& e = elements.emplace_back();
        e.node = view.node();
        e.identity = identity;
        e.parent = parent;
        // Set for every element resolved while a leaving ghost is built, so the whole ghost
        // subtree is marked, not just its root.
        e.removing = pass.leaving != nullptr;
        const Node& node = *e.node;
        node.adjustEnvironment(env);
        e.env = env;
        // operator[] creates an empty record for an unknown identity. Because build increments
        // `builds` first, a record seen before never holds 0, so 0 means new.
        Record& rec = core.records[identity];
        e.record = &rec;
        const bool isNew = rec.seenInBuild == 0;
        rec.seenInBuild = core.builds;
        e.inserted = isNew;
        node.update(pass, e, rec, isNew, animation);
        e.animationInForce = animation;
        // These flags live in the core by identity, so a rebuild that replaces every Element keeps
        // the press, focus and hover.
        if (identity == core.pressedIdentity) e.pressed = true;
        if (identity == core.focusedIdentity) e.focused = true;
        if (identity == core.hoveredControl) e.hovered = true;

        // A node with a body is a component: its body yields at most one child, whose identity is
        // the parent's mixed with 1. It returns early, so the node's own children and leaving
        // ghosts are not resolved here.
        if (const auto* body = node.body()) {
            BodyContext context(core, e);
            View built = (*body)(context);
            if (!built.isEmpty())
                e.children.push_back(resolve(built, &e, mix(identity, 1), env, animation));
            return &e;
        }
        // Counts per discriminator, so the n-th child of a kind gets mix(mix(identity, d), n). For
        // children of kinds 5, 7, 5 the ordinals are 0, 0, 1; inserting another kind-7 child does
        // not shift the second kind-5 child's identity.
        std::vector<std::pair<std::uint64_t, int>> ordinals;
        for (const View& child : node.children) {
            const Node& c = *child.node();
            std::uint64_t id;
            // An explicit identity ignores position, so the view keeps its record wherever it
            // moves among its siblings.
            if (const auto explicitID = c.explicitIdentity()) {
                id = mix(mix(identity, kExplicitIdentity), *explicitID);
            } else {
                const std::uint64_t d = c.discriminator();
                auto it = std::find_if(ordinals.begin(), ordinals.end(),
                                       [d](const auto& o) { return o.first == d; });
                if (it == ordinals.end()) it = ordinals.insert(ordinals.end(), {d, 0});
                id = mix(mix(identity, d), static_cast<std::uint64_t>(it->second++));
            }
            e.children.push_back(resolve(child, &e, id, env, animation));
        }
        // Runs after the live children, so a ghost can find out whether its view came back.
        if (!core.leaving.empty()) resolveLeaving(e, env, animation);
        return &e;
    }

    // The children of `e` on their way out, back at their places, unless they came back.
    void resolveLeaving(Element& e, const Environment& env,
                        const std::optional<Animation>& animation) {
        for (const Leaving& l : core.leaving) {
            // Only ghosts of this parent whose transition has not ended; an entry with `now` equal
            // to `end` counts as ended.
            if (l.parent != e.identity || !(pass.now < l.end)) continue;
            const bool back = std::any_of(e.children.begin(), e.children.end(),
                                          [&](Element* c) { return c->identity == l.identity; });
            // The view is live again: no ghost is built, and build later drops the leaving entry.
            if (back) {
                cameBack.push_back(l.identity);
                continue;
            }
            resolveOne(e, l, env, animation);
        }
    }

    // The leaving view `l` built again as a child of `e`, at its old place.
    void resolveOne(Element& e, const Leaving& l, const Environment& env,
                    const std::optional<Animation>& animation) {
        // The leaving context and the presented flag are saved, set for the ghost and restored, so
        // nested resolves see the right context.
        const Leaving* outer = std::exchange(pass.leaving, &l);
        const bool presented = std::exchange(pass.leavingPresented, false);
        Element* ghost = resolve(l.view, &e, l.identity, env, animation);
        pass.leaving = outer;
        pass.leavingPresented = presented;
        // Clamped because the parent may now have fewer children: an old index 3 among 2 children
        // places the ghost at 2, the end.
        const auto at = static_cast<std::ptrdiff_t>(std::min(l.index, e.children.size()));
        e.children.insert(e.children.begin() + at, ghost);
    }
};

namespace {

// Whether the view of element `e` leaves with a transition: one among its own modifiers.
std::optional<Transition> ownTransition(const Element& e) {
    // Starts at the element itself and goes down only while it is a modifier with exactly one
    // child; the first transition that is not identity wins.
    for (const Element* x = &e; x;
         x = x->node->isModifier() && x->children.size() == 1 ? x->children[0] : nullptr) {
        if (auto t = x->node->transitionKind(); t && t->kind != Transition::Kind::identity)
            return t;
    }
    return std::nullopt;
}

// A removed view's way out: opacity and scale from what is presented now to 0.
Leaving leavingOf(const Element& e, std::size_t index, const Transition& t, const Animation& a,
                  runtime::Instant now) {
    Leaving l;
    l.view = View(e.node);
    l.identity = e.identity;
    l.parent = e.parent->identity;
    l.index = index;
    l.animation = a;
    // The first element on the first-child chain with any transition (identity included) gives the
    // presented opacity and scale; with none, default tracks are used.
    const Element* presenter = &e;
    while (presenter && !presenter->node->transitionKind())
        presenter = presenter->children.empty() ? nullptr : presenter->children[0];
    const Track opacity = presenter ? presenter->opacity : Track{};
    const Track scale = presenter ? presenter->scale : Track{};
    // Sampled at `now`, so a view removed mid-animation starts leaving from where it shows, not
    // from its target.
    l.opacity = Track::resting(opacity.at(now));
    l.scale = Track::resting(scale.at(now));
    if (t.fades()) l.opacity.retarget(0, now, a);
    if (t.scales()) l.scale.retarget(0, now, a);
    // A negative duration is clamped to 0; such an entry has already ended by the next build and
    // is dropped there.
    l.end = now + std::chrono::duration_cast<runtime::Duration>(
                      std::chrono::duration<double>(std::max(0.0, a.duration)));
    return l;
}

}  // namespace

void HostCore::markDirty(std::optional<Animation> animation) {
    // Only a non-empty animation replaces the pending one, so a later write without animation
    // keeps an earlier animated one.
    dirty = true;
    if (animation) pendingAnimation = animation;
    // Coalesces: at most one rebuild is posted at a time. Without an installed runtime only the
    // flag is set, and a later ensure does the build.
    if (rebuildPosted || !runtime::installedRuntime()) return;
    rebuildPosted = true;
    runtime::mainQueue().async([weak = weak_from_this()] {
        if (auto core = weak.lock()) {
            // Cleared before ensure, so state written during the build posts a fresh rebuild.
            core->rebuildPosted = false;
            core->ensure();
        }
    });
}

// Runs inside build after the new tree is resolved, while `elements` still holds the previous tree
// and `fresh` the new one.
void HostCore::startLeaving(Builder& builder, std::deque<Element>& fresh) {
    // The roots of removed subtrees: unseen elements of the last tree under a surviving parent.
    auto unseen = [&](std::uint64_t identity) {
        auto it = records.find(identity);
        return it == records.end() || it->second.seenInBuild != builds;
    };
    std::vector<Leaving> started;
    for (const Element& old : elements) {
        // A root of a removed subtree: not a ghost, not seen in this build, with a parent that was
        // seen. Its descendants are skipped because their parent is unseen too.
        if (old.removing || !old.parent || !unseen(old.identity) || unseen(old.parent->identity))
            continue;
        const auto transition = ownTransition(old);
        if (!transition) continue;
        auto parent = std::find_if(fresh.begin(), fresh.end(), [&](const Element& e) {
            return e.identity == old.parent->identity;
        });
        // A removal starts leaving only when its parent was built with an animation; otherwise it
        // vanishes at once.
        if (parent == fresh.end() || !parent->animationInForce) continue;
        // The index is taken among the previous siblings, which include earlier ghosts.
        const auto& siblings = old.parent->children;
        const auto index = static_cast<std::size_t>(
            std::find(siblings.begin(), siblings.end(), &old) - siblings.begin());
        started.push_back(
            leavingOf(old, index, *transition, *parent->animationInForce, builder.pass.now));
    }
    // Resolving the ghost marks its record seen in this build, so the sweep in build keeps its
    // state while it leaves.
    for (Leaving& l : started) {
        leaving.push_back(std::move(l));
        auto parent = std::find_if(fresh.begin(), fresh.end(), [&](const Element& e) {
            return e.identity == leaving.back().parent;
        });
        // The parent is the one found in the first loop, so it exists in `fresh`.
        builder.resolveOne(*parent, leaving.back(), parent->env, parent->animationInForce);
        if (!runtime::installedRuntime()) continue;
        // Dropped with the first build after its transition ends.
        runtime::mainQueue().asyncAfter(leaving.back().end - builder.pass.now,
                                        [weak = weak_from_this()] {
                                            if (auto core = weak.lock())
                                                core->markDirty(std::nullopt);
                                        });
    }
}

void HostCore::build() {
    // Incremented first, so `seenInBuild == builds` means seen in this build.
    ++builds;
    builtSinceLayout = true;
    // Views whose way out has ended are dropped (their state with them) in this build.
    const runtime::Instant now = runtime::now();
    // Ended entries are dropped before resolving; their ghosts are not built, so their records
    // fall to the sweep below.
    std::erase_if(leaving, [&](const Leaving& l) { return !(now < l.end); });
    // Cleared before the bodies run, so a state write during the build marks the host dirty again.
    dirty = false;
    layoutDirty = true;
    const auto animation = std::exchange(pendingAnimation, std::nullopt);
    // The previous tracking is cancelled; the new one records what this build reads and marks the
    // host dirty when any of it changes.
    if (trackingHandle) trackingHandle->cancel();
    std::deque<Element> fresh;
    // The pass records whether this is the very first build.
    Builder builder{*this, fresh, BuildPass{*this, runtime::now(), builds == 1, {}}};
    const SystemAppearance appearance = systemAppearance();
    Environment env;
    // An explicit scheme set on the host overrides the system's.
    env.scheme = scheme.value_or(appearance.scheme);
    env.accent = appearance.accent;
    Element* newRoot = nullptr;
    auto weak = weak_from_this();
    trackingHandle =
        std::make_unique<observation::ObservationTracking>(observation::ObservationTracking::track(
            [&] {
                // An empty root leaves `newRoot` null, so every record is swept below.
                if (root.isEmpty()) return;
                newRoot = builder.resolve(root, nullptr, kRootIdentity, env, animation);
                startLeaving(builder, fresh);
            },
            [weak] {
                if (auto core = weak.lock()) core->markDirty(observation::currentAnimation());
            }));
    // Views that left: their disappear hooks run first, their tasks end with them.
    std::vector<std::function<void()>> disappeared;
    // Every record not seen in this build belongs to a view that left: its task is cancelled and
    // its disappear hook is kept to run later.
    for (auto it = records.begin(); it != records.end();) {
        if (it->second.seenInBuild == builds) {
            ++it;
            continue;
        }
        if (it->second.task) it->second.task->cancel();
        if (it->second.onDisappear) disappeared.push_back(std::move(it->second.onDisappear));
        if (it->first == focusedIdentity) {
            // Focus moves off a view that left: it hears so (its focus binding turns false).
            focusedIdentity = 0;
            if (Element* old = find(it->first)) {
                // `old` lives in the previous tree, which after the swap sits in `fresh` until
                // this function returns, after the hooks below have run.
                old->record = nullptr;  // erased below
                auto node = old->node;
                disappeared.push_back([node, old] { node->focusChanged(*old, false); });
            }
        }
        it = records.erase(it);
    }
    std::erase_if(leaving, [&](const Leaving& l) {
        return std::find(builder.cameBack.begin(), builder.cameBack.end(), l.identity) !=
               builder.cameBack.end();
    });
    // The new tree is installed; the previous one is destroyed when `fresh` goes out of scope.
    elements.swap(fresh);
    rootElement = newRoot;
    // Disappear hooks run before the pass hooks, and both run after the new tree is in place, so
    // what they write schedules a later build.
    for (auto& hook : disappeared) hook();
    for (auto& hook : builder.pass.hooks) hook();
}

void HostCore::layout() {
    layoutDirty = false;
    if (!rootElement) return;
    // Every element's cached value is reset before measuring.
    for (Element& e : elements) e.cached = 0;
    const CGSize size = frame.size;
    const CGSize fit = measure(*rootElement, {size.width, size.height});
    // The fitted root is centred in the frame: a 200 by 100 frame with a 120 by 40 fit puts the
    // root at (40, 30).
    place(*rootElement, {{(size.width - fit.width) / 2, (size.height - fit.height) / 2}, fit});
    animateFrames(*this, std::exchange(builtSinceLayout, false));
}

void HostCore::ensure() {
    // build always sets layoutDirty, so every build is followed by a layout here.
    if (dirty) build();
    if (layoutDirty) layout();
}

}  // namespace detail

using detail::Element;
using detail::HostCore;

std::shared_ptr<detail::StateBox> BodyContext::slot(const char* name) {
    // State is keyed by the element's identity and the slot name. The box is created on first use
    // and lasts as long as the record, across builds.
    auto& rec = host_.records[element_.identity];
    auto& box = rec.states[name];
    if (!box) box = std::make_shared<detail::StateBox>();
    return box;
}

std::weak_ptr<HostCore> BodyContext::host() const { return host_.weak_from_this(); }

ColorScheme BodyContext::colorScheme() const { return element_.env.scheme; }

bool BodyContext::isEnabled() const { return !element_.env.disabled; }

std::shared_ptr<void> BodyContext::environmentObject(const std::type_info& type) const {
    // Walks from this element up to the root; the nearest node that provides the type wins.
    for (const Element* e = &element_; e; e = e->parent) {
        if (auto object = e->node->environmentObject(type)) return object;
    }
    return nullptr;
}

std::function<bool(MenuRequest)> BodyContext::menuOpener(std::string tag) const {
    // Captures the host weakly and an identity, not Element pointers, because every build replaces
    // the tree. It returns false if the host is gone, there is no presenter, or the component or
    // its tagged view is not in the current tree.
    return [host = host(), identity = element_.identity, tag = std::move(tag)](MenuRequest request) {
        const auto core = host.lock();
        if (!core || !core->menuPresenter) return false;
        // The tagged view inside the component, as it was laid out last.
        std::function<const Element*(const Element*)> tagged = [&](const Element* e) {
            const std::string* t = e->node->tagName();
            if (t && *t == tag) return e;
            for (const Element* child : e->children) {
                if (const Element* found = tagged(child)) return found;
            }
            return static_cast<const Element*>(nullptr);
        };
        const Element* component = core->find(identity);
        const Element* anchor = component ? tagged(component) : nullptr;
        if (!anchor) return false;
        request.anchor = anchor->frame;
        request.scheme = anchor->env.scheme;
        // A copy: the presenter may replace itself while it runs.
        const MenuPresenter present = core->menuPresenter;
        present(std::move(request));
        return true;
    };
}

ViewHost::ViewHost(View root) : core_(std::make_shared<HostCore>()) {
    core_->root = std::move(root);
}

ViewHost::~ViewHost() {
    // Cancelled so nothing else marks the host dirty and the views' tasks stop with the host.
    if (core_->trackingHandle) core_->trackingHandle->cancel();
    for (auto& [id, rec] : core_->records) {
        if (rec.task) rec.task->cancel();
    }
}

void ViewHost::setRoot(View root) {
    core_->root = std::move(root);
    core_->dirty = true;
    // Builds right away instead of posting.
    core_->ensure();
}

void ViewHost::setFrame(CGRect frame) {
    // Only a size change needs a new layout; moving the origin does not.
    if (frame.size != core_->frame.size) core_->layoutDirty = true;
    core_->frame = frame;
}

CGRect ViewHost::frame() const { return core_->frame; }

CGSize ViewHost::fittingSize() {
    core_->ensure();
    if (!core_->rootElement) return {};
    for (Element& e : core_->elements) e.cached = 0;
    // Measured with an empty proposal, which leaves the cached values unconstrained, so layout is
    // marked dirty to measure again at the frame size.
    const CGSize size = detail::measure(*core_->rootElement, {});
    core_->layoutDirty = true;
    return size;
}

void ViewHost::setMenuPresenter(MenuPresenter presenter) {
    core_->menuPresenter = std::move(presenter);
}

void ViewHost::setColorScheme(std::optional<ColorScheme> scheme) {
    core_->scheme = scheme;
    // Sets the flag directly, so nothing is posted; the rebuild happens at the next call that runs
    // ensure.
    core_->dirty = true;
}

bool ViewHost::rebuildIfNeeded() {
    // Reports whether a build was needed, read before ensure clears the flag.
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

Element* HostCore::find(std::uint64_t identity) {
    // Identity 0 means none. The search is a linear scan of the current tree.
    if (identity == 0) return nullptr;
    for (Element& e : elements) {
        if (e.identity == identity) return &e;
    }
    return nullptr;
}

namespace {

std::vector<Element*> pathAt(HostCore& core, CGPoint p) {
    std::vector<Element*> path;
    // Brought up to date first, so hit testing uses the current frames.
    core.ensure();
    if (core.rootElement) detail::hitPath(*core.rootElement, p, path);
    return path;
}

void updateHover(HostCore& core, const std::vector<Element*>& path) {
    std::vector<std::uint64_t> now;
    for (Element* e : path) {
        // The hover-handling elements on the path, outermost first.
        if (e->node->handlesHover()) now.push_back(e->identity);
    }
    const auto before = core.hovered;
    core.hovered = now;
    auto has = [](const std::vector<std::uint64_t>& list, std::uint64_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    // Leaves first, innermost first; then enters, outermost first. The nodes are held, so a
    // handler that rebuilds the tree leaves the others callable.
    std::vector<std::shared_ptr<const Node>> leaves, enters;
    // Going from before [A, B] to now [A, C], B hears it left, then C that it entered. An identity
    // no longer in the tree gets no call.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        if (has(now, *it)) continue;
        if (Element* e = core.find(*it)) leaves.push_back(e->node);
    }
    for (std::uint64_t id : now) {
        if (has(before, id)) continue;
        if (Element* e = core.find(id)) enters.push_back(e->node);
    }
    for (auto& leave : leaves) leave->hover(false);
    for (auto& enter : enters) enter->hover(true);
}

Element* deepest(const std::vector<Element*>& path, bool (*match)(const Element&)) {
    // The path runs root first, so the search from the back gives the innermost match.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (match(**it)) return *it;
    }
    return nullptr;
}

bool isTappable(const Element& e) { return e.node->isTappable(); }
bool isFocusable(const Element& e) { return e.node->isFocusable(); }

// The focusable, enabled elements in tree order.
std::vector<Element*> focusChain(HostCore& core) {
    std::vector<Element*> chain;
    for (Element& e : core.elements) {
        // Disabled and leaving views are skipped, so Tab never lands on them.
        if (e.node->isFocusable() && !e.env.disabled && !e.removing) chain.push_back(&e);
    }
    return chain;
}

}  // namespace

void detail::moveFocus(HostCore& core, std::uint64_t identity) {
    // Moving to the same identity does nothing and notifies no one.
    if (core.focusedIdentity == identity) return;
    Element* before = core.find(core.focusedIdentity);
    core.focusedIdentity = identity;
    Element* after = core.find(identity);
    // Hold both nodes: what their hooks write rebuilds the tree later, not under them.
    if (before) {
        before->focused = false;
        auto node = before->node;
        node->focusChanged(*before, false);
    }
    if (after) {
        after->focused = true;
        auto node = after->node;
        node->focusChanged(*after, true);
    }
    // The flags set here are on the current Elements; the rebuild applies them again from
    // `focusedIdentity`.
    core.markDirty(std::nullopt);
}

namespace {

// The control under the pointer shows it (a button's bezel lightens).
void hoverControl(HostCore& core, Element* control) {
    // At most one control shows hover at a time; 0 means none.
    if (Element* before = core.find(core.hoveredControl)) before->hovered = false;
    core.hoveredControl = control ? control->identity : 0;
    if (control) control->hovered = true;
}

}  // namespace

void ViewHost::pointerMoved(CGPoint point) {
    // While dragging, the pressed element gets every move, even outside its frame.
    if (core_->dragging) {
        if (Element* e = core_->find(core_->pressedIdentity)) {
            auto node = e->node;
            node->drag(*e, point);
        }
    }
    const auto path = pathAt(*core_, point);
    hoverControl(*core_, deepest(path, isTappable));
    updateHover(*core_, path);
}

void ViewHost::pointerExited() {
    hoverControl(*core_, nullptr);
    updateHover(*core_, {});
}

void ViewHost::pointerDown(CGPoint point) {
    const auto path = pathAt(*core_, point);
    // Focus moves before the press, to the innermost enabled focusable view under the point.
    if (Element* field = deepest(path, isFocusable); field && !field->env.disabled)
        detail::moveFocus(*core_, field->identity);
    Element* target = deepest(path, isTappable);
    // Any earlier press is cleared; a disabled or missing target leaves nothing pressed.
    core_->pressedIdentity = 0;
    core_->dragging = false;
    if (!target || target->env.disabled) return;
    core_->pressedIdentity = target->identity;
    target->pressed = true;
    // A control that tracks drags gets the down point as its first drag.
    if (target->node->tracksDrag()) {
        core_->dragging = true;
        auto node = target->node;
        node->drag(*target, point);
    }
}

void ViewHost::pointerUp(CGPoint point) {
    const std::uint64_t pressed = std::exchange(core_->pressedIdentity, 0);
    const bool dragged = std::exchange(core_->dragging, false);
    if (Element* e = core_->find(pressed)) e->pressed = false;
    // A drag never ends in a tap.
    if (!pressed || dragged) return;
    Element* target = deepest(pathAt(*core_, point), isTappable);
    // A tap needs the release over the same control that was pressed, still enabled.
    if (!target || target->identity != pressed || target->env.disabled) return;
    auto node = target->node;
    node->tap(*target, point);
}

void ViewHost::click(CGPoint point) {
    pointerDown(point);
    pointerUp(point);
}

void ViewHost::scrollWheel(CGPoint point, const ScrollEvent& event) {
    Element* target =
        deepest(pathAt(*core_, point), [](const Element& e) { return e.node->handlesScroll(); });
    // The innermost scroll handler gets the event; if none, it is dropped.
    if (target) target->node->scroll(event);
}

bool ViewHost::keyDown(const KeyEvent& event) {
    core_->ensure();
    if (event.keyCode == keycode::tab) {
        const auto chain = focusChain(*core_);
        if (chain.empty()) return false;
        auto at = std::find_if(chain.begin(), chain.end(), [&](const Element* e) {
            return e->identity == core_->focusedIdentity;
        });
        const bool backwards = event.has(KeyModifierShift);
        std::size_t next;
        if (at == chain.end()) {
            // With nothing in the chain focused, Tab goes to the first entry and Shift-Tab to the
            // last.
            next = backwards ? chain.size() - 1 : 0;
        } else {
            const auto i = static_cast<std::size_t>(at - chain.begin());
            // Wraps both ways: with 3 entries, Shift-Tab from 0 gives (0 + 3 - 1) % 3 = 2 and Tab
            // from 2 gives 0.
            next = backwards ? (i + chain.size() - 1) % chain.size() : (i + 1) % chain.size();
        }
        detail::moveFocus(*core_, chain[next]->identity);
        return true;
    }
    Element* focused = core_->find(core_->focusedIdentity);
    if (!focused) return false;
    if (event.keyCode == keycode::escape) {
        // Escape clears focus and counts as handled.
        detail::moveFocus(*core_, 0);
        return true;
    }
    auto node = focused->node;
    // Other keys go to the focused node, whose answer says whether the key was handled.
    return node->key(*focused, event);
}

void ViewHost::draw(cairo_t* cr, double scale, const Backdrop* backdrop) {
    core_->ensure();
    if (core_->rootElement) {
        // One timestamp for the whole draw, so every animation is sampled at the same instant.
        detail::DrawPass pass{cr, scale, backdrop, runtime::now()};
        detail::drawElement(pass, *core_->rootElement);
    }
}

platform::cf::ImageRef ViewHost::render(double scale, const Backdrop* backdrop) {
    core_->ensure();
    // Pixel sizes are rounded up: 100.5 points at scale 2 gives 201.
    const int width = static_cast<int>(std::ceil(core_->frame.size.width * scale));
    const int height = static_cast<int>(std::ceil(core_->frame.size.height * scale));
    // An empty or negative frame yields no image.
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Scaled so drawing happens in points, not pixels.
    cairo_scale(cr, scale, scale);
    draw(cr, scale, backdrop);
    cairo_destroy(cr);
    auto image = imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace platform::ui
