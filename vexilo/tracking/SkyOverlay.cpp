/*
 * Implements skyOverlay as a component wrapping the view. The component's change, appear and
 * disappear hooks call enable or reset on the chosen overlay manager.
 */
#include "vexilo/tracking/SkyOverlay.h"

#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace ui = platform::ui;

namespace {

// The modifier around the view it modifies: its hooks drive the manager.
struct SkyOverlayModifier {
    Binding<bool> isEnabled;
    OverlayAnchor anchor;
    OverlayVisibility visibility;
    std::optional<platform::appkit::NSScreen> screen;
    ui::View overlayContent;
    ui::View modified;
    std::shared_ptr<OverlayManager> manager;

    const std::shared_ptr<OverlayManager>& target() const {
        // With no manager given, the process's shared manager is used, looked up anew at each
        // call.
        return manager ? manager : OverlayManager::shared();
    }

    void enable() const { target()->enable(overlayContent, anchor, visibility, screen); }

    void disable() const {
        target()->reset();
        Logger::info("Overlay: disabled");
    }

    ui::View body(ui::BodyContext&) const {
        // The lambdas capture a copy of the modifier, so they keep the binding, content and
        // manager after this body returns.
        const SkyOverlayModifier self = *this;
        return modified
            .onChange<bool>(
                isEnabled.get(),
                [self](const bool&, const bool& now) {
                    if (now) {
                        // Runs for the first value too, because of initial=true. Together with
                        // onAppear, this enables twice when the binding starts true.
                        self.enable();
                    } else {
                        self.disable();
                    }
                },
                /*initial=*/true)
            .onAppear([self] {
                if (self.isEnabled.get()) self.enable();
            })
            .onDisappear([self] { self.disable(); });
    }
};

}  // namespace

ui::View skyOverlay(ui::View view, Binding<bool> isEnabled, ui::View content,
                    SkyOverlayOptions options) {
    return ui::component(SkyOverlayModifier{std::move(isEnabled), options.anchor,
                                            options.visibility, options.screen, std::move(content),
                                            std::move(view), std::move(options.manager)});
}

ui::View skyOverlay(ui::View view, Binding<bool> isEnabled,
                    const std::function<ui::View()>& content, SkyOverlayOptions options) {
    // An empty function gives an empty view as the content.
    return skyOverlay(std::move(view), std::move(isEnabled), content ? content() : ui::View(),
                      std::move(options));
}

}  // namespace vexilo
