// The view host: lays a root view out in its frame, keeps the views' state by identity, redraws
// after a change, and hands pointer input to the views. The platform's hosting views and windows
// own one each.
//
// Identity: a view's identity is its parent's and its place: the component type or node kind
// and its ordinal among siblings of that kind, or an explicit `id`. A rebuild — after a state
// write, or after an observed model read by a body changed (the observation registrar) — builds
// the tree again and diffs it by identity: state of surviving views stays; views that left drop
// their state, run their disappear hooks and have their keyed tasks cancelled; new views run
// their appear hooks and start their tasks; a change hook runs when its value differs from the
// one seen at the last build (never for the first value unless asked); a keyed task restarts
// when its key changes. Hooks run after the tree is built, in tree order (disappear hooks
// first); what they write makes another rebuild.
//
// Changes are animated as intent: a rebuild made inside an animation transaction (a state
// write in `withAnimation`, or a model write observed there), or below an `animation(_, value)`
// whose value changed, records that animation on the views it changed (opacity and scale are
// presented along the curve on the runtime's clock, as are offsets and frames; inserted views
// with a transition fade or grow in). A view removed with a transition in an animated change
// stays in the tree, taking no input, until its transition ends, and is then dropped with its
// state; one that comes back meanwhile is itself again.
//
// Menus: a control's pop-up menu (a menu picker's) is not laid out among the views. The control
// asks its host to show it, and the host hands it to its menu presenter: the window that holds
// the host opens it as a menu window over its content. A host without a presenter shows no menu.
//
// Pointer input, in the host's coordinates (points, origin top left): hover enters and leaves
// the views with a hover handler along the hit path, leaves before enters; a click goes to the
// topmost tap handler or button under it (a disabled one swallows it); a press on a control
// that tracks drags (a slider) follows the pointer until the release; a scroll to the topmost
// scroll handler. Everything here belongs to the main thread; rebuilds are posted to the main
// queue (`rebuildIfNeeded` runs one at once).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/observation/Animation.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/View.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

namespace detail {
struct HostCore;
struct Element;
struct StateBox {
    std::any value;
};
void stateWritten(const std::weak_ptr<HostCore>& host);
}  // namespace detail

// One state slot of a component, kept by the host under the component's identity. Reading
// gives the current value; `set` stores a different value and rebuilds (with the animation of
// the transaction it is made in). A handle of a view that left reads its last value and writes
// nowhere.
template <class T>
class State {
  public:
    State(std::shared_ptr<detail::StateBox> box, std::weak_ptr<detail::HostCore> host)
        : box_(std::move(box)), host_(std::move(host)) {}
    const T& get() const { return *std::any_cast<T>(&box_->value); }
    void set(T value) const {
        if (get() == value) return;
        box_->value = std::move(value);
        detail::stateWritten(host_);
    }

  private:
    std::shared_ptr<detail::StateBox> box_;
    std::weak_ptr<detail::HostCore> host_;
};

// A pop-up menu a control asks its host to show: its rows, the row that shows a check mark,
// the control's frame in the host's coordinates (the menu opens under it, its left edges
// aligned), the colour scheme the control is drawn in (the menu takes it), and what runs when
// it closes, with the chosen row or none.
struct MenuRequest {
    std::vector<std::string> titles;
    std::optional<std::size_t> checked;
    CGRect anchor{};
    ColorScheme scheme = ColorScheme::light;
    std::function<void(std::optional<std::size_t>)> onClose;
};
using MenuPresenter = std::function<void(MenuRequest)>;

// What a component's body can reach: its state and its environment.
class BodyContext {
  public:
    BodyContext(detail::HostCore& host, detail::Element& element)
        : host_(host), element_(element) {}

    // The state slot `name` (a literal) of this component, `initial` the first time.
    template <class T>
    State<T> state(const char* name, T initial) {
        auto box = slot(name);
        if (!box->value.has_value()) box->value = std::move(initial);
        return State<T>(std::move(box), host());
    }
    ColorScheme colorScheme() const;
    // Whether this component is enabled (neither it nor any surrounding view is disabled).
    bool isEnabled() const;
    // The object of type T that an ancestor placed in the environment; null when none did.
    template <class T>
    std::shared_ptr<T> environmentObject() const {
        return std::static_pointer_cast<T>(environmentObject(typeid(T)));
    }
    // What opens a menu anchored to the view tagged `tag` inside this component (its frame when
    // it is called, as in a tap handler): hands the request to the host's presenter and answers
    // true, or false when the host has none or the view is gone.
    std::function<bool(MenuRequest)> menuOpener(std::string tag) const;

  private:
    std::shared_ptr<detail::StateBox> slot(const char* name);
    std::weak_ptr<detail::HostCore> host() const;
    std::shared_ptr<void> environmentObject(const std::type_info& type) const;
    detail::HostCore& host_;
    detail::Element& element_;
};

// Where a material finds what lies behind the host: a picture of it, the host's top-left corner
// in that picture (points), and the picture's pixels per point.
struct Backdrop {
    platform::cf::ImageRef image;
    CGPoint origin{};
    double scale = 1;
};

class ViewHost {
  public:
    explicit ViewHost(View root = View());
    ~ViewHost();  // cancels the views' tasks; runs no hook
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    // A new root; rebuilt at once (identities that stay keep their state).
    void setRoot(View root);
    // The frame in the window (or the screen); the root is laid out in its size.
    void setFrame(CGRect frame);
    CGRect frame() const;
    // The root's ideal size (proposed nothing).
    CGSize fittingSize();
    // The colour scheme at the root; absent: the system appearance's.
    void setColorScheme(std::optional<ColorScheme> scheme);
    // Who shows the menus the views ask for (see above); empty: nobody.
    void setMenuPresenter(MenuPresenter presenter);

    // Runs a pending rebuild now; answers whether there was one.
    bool rebuildIfNeeded();
    bool needsRebuild() const;
    // Builds and lays out now, whatever changed.
    void rebuild();
    // How many builds ran (the first included).
    std::uint64_t buildCount() const;

    // Pointer input in host coordinates.
    void pointerMoved(CGPoint point);
    void pointerExited();
    void pointerDown(CGPoint point);
    void pointerUp(CGPoint point);
    void click(CGPoint point);  // down and up at one point
    void scrollWheel(CGPoint point, const ScrollEvent& event);
    // A key press for the keyboard focus. Tab and Shift-Tab move the focus along the focus
    // chain (the enabled focusable controls in tree order, wrapping around); Escape takes the
    // focus away; any other key goes to the focused control (a text field edits, submits on
    // Return). Answers whether a view took the key. A click on a text field focuses it; a
    // focused view that leaves the tree loses the focus.
    bool keyDown(const KeyEvent& event);

    // Draws the laid-out tree at `scale` pixels per point (transparent where nothing is drawn).
    platform::cf::ImageRef render(double scale, const Backdrop* backdrop = nullptr);
    // Draws into `cr` whose user space is this host's points, at `scale` device pixels each.
    void draw(cairo_t* cr, double scale, const Backdrop* backdrop = nullptr);

    // For the inspector.
    const detail::Element* rootElement();
    std::shared_ptr<detail::HostCore> core() const { return core_; }

  private:
    std::shared_ptr<detail::HostCore> core_;
};

}  // namespace platform::ui
