// The view operation skyOverlay: ties the lock-screen overlay (OverlayManager.h) to a view and a
// Boolean binding. When the view is first shown, and whenever the binding's value changes, true
// enables the overlay with the given content, anchor, visibility and screen, and false disables
// it; when the view is shown with the binding true it is enabled again (so an initially true
// binding enables twice: the second enable replaces the first window); when the view is removed
// the overlay is disabled, whatever the binding. The last enable in the process wins.
//
// Main thread only, like the views.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/appkit/NSScreen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "vexilo/tracking/OverlayManager.h"

namespace vexilo {

// A two-way binding: reads and writes a value kept elsewhere (a component's state, a model).
template <class T>
class Binding {
  public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    // A binding to a component's state slot.
    static Binding of(platform::ui::State<T> state) {
        return Binding([state] { return state.get(); }, [state](T value) { state.set(value); });
    }
    // A binding that always reads `value` and ignores writes.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

// The arguments of skyOverlay. `manager` absent: the process's (OverlayManager::shared).
struct SkyOverlayOptions {
    OverlayAnchor anchor = OverlayAnchor::center();
    OverlayVisibility visibility = OverlayVisibility::always;
    std::optional<platform::appkit::NSScreen> screen;
    std::shared_ptr<OverlayManager> manager;
};

// `view` with the overlay modifier applied, the content given as a view.
platform::ui::View skyOverlay(platform::ui::View view, Binding<bool> isEnabled,
                              platform::ui::View content, SkyOverlayOptions options = {});
// The same, the content made by `content`, called once, now.
platform::ui::View skyOverlay(platform::ui::View view, Binding<bool> isEnabled,
                              const std::function<platform::ui::View()>& content,
                              SkyOverlayOptions options = {});

}  // namespace vexilo
