// The lock-screen overlay: one piece of an embedding application's interface (a view) pinned in
// a borderless, always-on-top window that can also show over the lock screen. The manager owns
// that single window for the process: it holds the pinned content with its screen, anchor and
// visibility rule, shows or hides the window as the screen locks and unlocks
// (ScreenLockObserver.h), and moves every window it shows into a private window-server Space
// (SkyLightSpaceOperator.h). Embedding code drives it directly (enable, disable) or through the
// view operation skyOverlay (SkyOverlay.h). The library itself never creates it.
//
// Visibility: `always` shows the window whatever the lock state; `lockScreenOnly` only while
// locked, and then the window cannot be moved; `unlockedOnly` only while unlocked. Only a
// window that is not `unlockedOnly` may show without login, so that content meant for the
// unlocked desktop never appears over the lock screen, whatever the lock reports say.
//
// Coordinates are the application framework's: points, origin at the bottom left of the
// primary screen, y growing upwards; a screen's rectangle is its full frame.
//
// The manager is observable: every read below registers interest with its registrar and every
// write announces (some only when the value changes). Everything runs on the main thread,
// including the screen-lock events, which are re-delivered on the main queue; nothing is
// locked. No operation reports a failure: without content or any screen the overlay stays
// hidden, without a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cg/CGGeometry.h"
#include "platform/observation/Observation.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/View.h"
#include "vexilo/tracking/ScreenLockObserver.h"
#include "vexilo/tracking/SkyLightSpaceOperator.h"

namespace vexilo {

// Where the overlay window goes on its screen, for content of size W x H on a screen frame S.
class OverlayAnchor {
  public:
    // The window's centre `offset` points above the screen's centre.
    struct AboveCenter {
        double offset = 0;
    };
    // (x, y) from the screen's bottom-left corner.
    struct Origin {
        double x = 0, y = 0;
    };
    // Against an edge with `padding`: leading / trailing and top / bottom; any other alignment
    // centres on that axis (without padding).
    struct Aligned {
        platform::ui::HorizontalAlignment horizontal = platform::ui::HorizontalAlignment::center;
        platform::ui::VerticalAlignment vertical = platform::ui::VerticalAlignment::center;
        double padding = 0;
    };
    // Exactly this rectangle, whatever the content's size.
    struct Frame {
        platform::cg::CGRect rect{};
    };
    struct Center {};
    using Case = std::variant<AboveCenter, Origin, Aligned, Frame, Center>;

    OverlayAnchor() = default;
    OverlayAnchor(Case c) : case_(c) {}  // NOLINT: a case is an anchor
    static OverlayAnchor aboveCenter(double offset);
    static OverlayAnchor origin(double x, double y);
    static OverlayAnchor aligned(platform::ui::HorizontalAlignment horizontal,
                                 platform::ui::VerticalAlignment vertical, double padding);
    static OverlayAnchor frame(platform::cg::CGRect rect);
    static OverlayAnchor center();

    const Case& value() const { return case_; }
    // The window rectangle for content of `size` on a screen whose frame is `screen`.
    platform::cg::CGRect rectangle(platform::cg::CGSize size, platform::cg::CGRect screen) const;

  private:
    Case case_ = Center{};
};

inline OverlayAnchor OverlayAnchor::aboveCenter(double offset) { return {AboveCenter{offset}}; }
inline OverlayAnchor OverlayAnchor::origin(double x, double y) { return {Origin{x, y}}; }
inline OverlayAnchor OverlayAnchor::aligned(platform::ui::HorizontalAlignment horizontal,
                                            platform::ui::VerticalAlignment vertical,
                                            double padding) {
    return {Aligned{horizontal, vertical, padding}};
}
inline OverlayAnchor OverlayAnchor::frame(platform::cg::CGRect rect) { return {Frame{rect}}; }
inline OverlayAnchor OverlayAnchor::center() { return {Center{}}; }

enum class OverlayVisibility { always, lockScreenOnly, unlockedOnly };
// The case name, as the enable log line shows it.
std::string_view toString(OverlayVisibility visibility);

// The overlay's window: borderless (full-size content view only, buffered, not deferred), yet
// able to become key and main so that the overlay can take keyboard focus.
class TopmostWindow final : public platform::appkit::NSWindow {
  public:
    explicit TopmostWindow(platform::cg::CGRect contentRect);
    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }
};

class OverlayManager final : public std::enable_shared_from_this<OverlayManager> {
  public:
    // The window's level: two below the largest signed 32-bit value.
    static constexpr platform::appkit::NSWindowLevel kOverlayWindowLevel = 0x7FFFFFFD;
    // Joins all Spaces, ignored by window cycling, may accompany full-screen windows.
    static constexpr platform::appkit::NSWindowCollectionBehavior kOverlayCollectionBehavior =
        platform::appkit::NSWindowCollectionBehaviorCanJoinAllSpaces |
        platform::appkit::NSWindowCollectionBehaviorIgnoresCycle |
        platform::appkit::NSWindowCollectionBehaviorFullScreenAuxiliary;

    // The process's manager over the shared screen-lock observer and private Space operator,
    // created on first use (main thread) and never destroyed.
    static const std::shared_ptr<OverlayManager>& shared();
    // A manager of its own over `observer` and `spaces` (tests, or an embedder that keeps its
    // own); it follows the observer's events from now on. Main thread.
    [[nodiscard]] static std::shared_ptr<OverlayManager> make(
        std::shared_ptr<ScreenLockObserver> observer, SkyLightSpaceOperator& spaces);

    // Pins `content` (forgetting what was pinned before) and shows or hides the window at once
    // by `visibility`. Without `screen`, the main screen at this time, if any.
    void enable(platform::ui::View content, OverlayAnchor anchor = OverlayAnchor::center(),
                OverlayVisibility visibility = OverlayVisibility::always,
                std::optional<platform::appkit::NSScreen> screen = std::nullopt);
    // Removes the window and forgets the pinned content and the last frame; logs it.
    void disable();
    // disable without the log line.
    void reset();
    // Shows or hides the window by the visibility rule and the lock state; nothing while
    // disabled.
    void updateOverlayVisibility();

    // The observable fields.
    bool isEnabled() const;
    bool isShowing() const;
    std::shared_ptr<TopmostWindow> overlayWindow() const;
    std::optional<platform::ui::View> pinnedContent() const;
    std::optional<platform::appkit::NSScreen> pinnedScreen() const;
    OverlayAnchor pinnedAnchor() const;
    OverlayVisibility visibility() const;
    // The frame of the window when it was last hidden within this enabled period.
    std::optional<platform::cg::CGRect> lastWindowFrame() const;
    // Whether the subscription to the screen-lock events is held.
    bool hasCancellable() const;

    const platform::observation::ObservationRegistrar& registrar() const { return registrar_; }

  private:
    struct Token {};

  public:
    OverlayManager(Token, std::shared_ptr<ScreenLockObserver> observer,
                   SkyLightSpaceOperator& spaces);

  private:
    enum Property : platform::observation::PropertyID {
        kIsEnabled,
        kIsShowing,
        kOverlayWindow,
        kPinnedContent,
        kPinnedScreen,
        kPinnedAnchor,
        kVisibility,
        kLastWindowFrame,
        kCancellable,
    };
    void showWindow();
    void hideWindow();
    // Writes that announce by the rule of each field.
    template <class T>
    void setIfChanged(Property property, T& field, T value);
    template <class T>
    void assign(Property property, T& field, T value);

    const std::shared_ptr<ScreenLockObserver> observer_;
    SkyLightSpaceOperator& spaces_;
    platform::observation::ObservationRegistrar registrar_;
    bool isEnabled_ = false;
    bool isShowing_ = false;
    std::shared_ptr<TopmostWindow> overlayWindow_;
    std::optional<platform::ui::View> pinnedContent_;
    std::optional<platform::appkit::NSScreen> pinnedScreen_;
    OverlayAnchor pinnedAnchor_ = OverlayAnchor::center();
    OverlayVisibility visibility_ = OverlayVisibility::always;
    std::optional<platform::cg::CGRect> lastWindowFrame_;
    std::optional<platform::runtime::Subscription> cancellable_;
};

}  // namespace vexilo
