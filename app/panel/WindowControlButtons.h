// The close, minimise and zoom buttons a card lays over the top-left corner of its image while
// the pointer is over it, drawn in the user's style: "classic" white discs with dark glyphs,
// "trafficLight" coloured dots whose glyphs show only while the pointer is over the row (all
// three at once, fading in and out over 0.12 seconds), or "hidden" (nothing drawn; the card
// builds no cluster in that style). Three classic buttons span 78 points, three traffic lights
// 52. Main thread, like every view.
#pragma once

#include <functional>
#include <vector>

#include "app/shell/SettingsTypes.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

struct WindowControlButtons {
    enum class Kind { close, minimize, zoom };

    WindowControlButtonStyle style = WindowControlButtonStyle::trafficLight;
    std::function<void()> onClose;
    std::function<void()> onMinimize;
    std::function<void()> onZoom;
    // View state "isClusterHovered" (false when the cluster is created) lives in the host.

    platform::ui::View body(platform::ui::BodyContext& context) const;
    // The three buttons, close, minimise, zoom, for the hover flag given.
    std::vector<platform::ui::View> buttons(bool isClusterHovered) const;
    // One button's label for the current style; nothing for hidden.
    platform::ui::View label(Kind kind, bool isClusterHovered) const;
    // The pointer entered (true) or left (false) the row: sets the state inside an ease-in-out
    // animation of 0.12 seconds.
    static void clusterHoverChanged(const platform::ui::State<bool>& isClusterHovered,
                                    bool hovering);

    static platform::ui::View classicControlButton(Kind kind);
    static platform::ui::View trafficLightControlButton(Kind kind, bool isClusterHovered);
    // "close", "minimize", "zoom": the tags' middle part.
    static const char* name(Kind kind);
};

}  // namespace vistrel
