// One window's card in the preview panel: the window's image (or a placeholder, or a spinner)
// in a rounded frame sized to the window's proportions, a border and glow that show the pointer
// and the active window, the control buttons while the pointer is over it, and the title below.
// The card keeps its image current itself: while it is shown, a loop asks the thumbnail
// generator for a full-size preview at the card's display size about every 2 seconds (0.3
// seconds after a first too-small answer) and shows the window as off stage after two too-small
// answers in a row. The loop is keyed by the display size: when the content is computed again
// at another size, the running loop is cancelled and a new one asks at once. Its state belongs
// to the card's identity in the grid (the window's id), so a rebuild with a new record of the
// same window keeps image, hover and loop. Main thread, like every view.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/panel/WindowAction.h"
#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/runtime/Task.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

class WindowThumbnailCard {
  public:
    using SelectHandler = std::function<void(const WindowInfo&)>;
    using ActionHandler = std::function<void(WindowAction, const WindowInfo&)>;
    using HoverHandler = std::function<void(bool inside, const WindowInfo&)>;

    // The view state the host keeps for the card's identity.
    struct States {
        platform::ui::State<platform::appkit::NSImageRef> thumbnail;
        platform::ui::State<bool> isOffStage;
        // The logical size that came with the last image taken from the frame cache.
        platform::ui::State<std::optional<platform::cg::CGSize>> cachedLogicalSize;
        platform::ui::State<bool> didAttemptCapture;
        platform::ui::State<bool> isHovered;
        static States of(platform::ui::BodyContext& context);
    };

    // `settings` gives the thumbnail box and the button style (the shared settings in the
    // application); every write of them the body read makes the card compute its content again.
    WindowThumbnailCard(WindowInfo window, platform::appkit::NSRunningApplicationRef app,
                        SelectHandler onSelect, ActionHandler onAction, HoverHandler onCardHover,
                        AppSettings& settings = AppSettings::shared());

    // The size the image is drawn at: the window's size to fit (the remembered logical size,
    // else a fresh frame-cache size with Stage Manager on, else the frame) in the thumbnail
    // box. From memory only; it never captures.
    platform::cg::CGSize displaySize(
        const std::optional<platform::cg::CGSize>& cachedLogicalSize) const;

    platform::ui::View body(platform::ui::BodyContext& context) const;
    // The layers of the image with border, glows, scale and their animations.
    platform::ui::View stack(const States& states, platform::cg::CGSize display) const;
    // Base, content and (while hovered) the control buttons, bottom to top.
    platform::ui::View thumbnailLayer(const States& states, platform::cg::CGSize display) const;
    // The image, dimmed with the minimised badge for a minimised window.
    platform::ui::View thumbnailImage(const platform::appkit::NSImageRef& image,
                                      platform::cg::CGSize display) const;
    platform::ui::View controlButtonsOverlay(platform::cg::CGSize display) const;
    // The pointer entered (true) or left: the state set in a 0.15-second ease-in-out, then told.
    void hoverChanged(const States& states, bool inside) const;
    void performAction(WindowAction action) const;
    // The refresh loop: runs on the main queue until cancelled; holds copies of the card (its
    // window record as the loop started) and of the state handles.
    static platform::runtime::Task<void> thumbnailTask(WindowThumbnailCard card, States states);

    const WindowInfo& window() const { return window_; }

  private:
    WindowInfo window_;
    platform::appkit::NSRunningApplicationRef app_;
    SelectHandler onSelect_;
    ActionHandler onAction_;
    HoverHandler onCardHover_;
    AppSettings* settings_;
};

}  // namespace vistrel
