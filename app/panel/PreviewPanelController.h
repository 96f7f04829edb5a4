// The owner of the floating preview panel that shows the windows of one Stage Manager group as
// cards beside the group's tile. Show builds the panel's view for an application and its
// windows, sizes the panel (at most four columns of cards, room for titles and the header),
// places it beside the tile (right of a tile in the left half of its screen, left of one in the
// right half, centred on the tile vertically and kept 8 points inside the tile's screen) and
// fades it in; while it shows, window events of the application re-read its windows after a
// 0.2-second pause and put what is left of the tile's windows into the panel, in the order first
// shown; hide forgets the group and fades the panel out. Confined to the main thread; made with
// create() (tasks and callbacks hold it weakly and do nothing once it is gone).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelView.h"
#include "app/panel/WindowAction.h"
#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "app/stage/WindowLibrary.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSHostingController.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGGeometry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Publishers.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Subscription.h"
#include "vexilo/tracking/WindowEvent.h"

namespace vistrel {

// The frame origin (the application framework's coordinates) of a panel of `panelSize` beside
// `tile` (global, origin at the top left of the primary screen), `gap` points away from it, on
// the first of `screens` that the tile meets, else on `mainScreen`; nothing when there is no
// such screen or the origin would not be a finite point. Coordinates convert with the top edge
// of the first screen. A panel larger than its screen is raised to the lower bounds first and
// then lowered to the upper ones, so its top and right edges stay 8 points inside.
std::optional<platform::cg::CGPoint> originBesideStageTile(
    const std::vector<platform::appkit::NSScreen>& screens,
    const std::optional<platform::appkit::NSScreen>& mainScreen, platform::cg::CGSize panelSize,
    platform::cg::CGRect tile, double gap);

class PreviewPanelController : public std::enable_shared_from_this<PreviewPanelController> {
  public:
    using Application = platform::appkit::NSRunningApplicationRef;
    using WindowID = platform::cg::CGWindowID;
    using Events = platform::runtime::AnyPublisher<vexilo::WindowEvent>;

    // What the controller reads the desktop through. Empty members take the application's:
    // the process's window library over `Vexilo::shared()` and that facade's event stream.
    struct Services {
        std::shared_ptr<WindowLibrary> library;
        // Called at each subscription.
        std::function<Events()> events;
    };

    // The panel as it is created: a non-activating heads-up panel at the pop-up-menu level,
    // clear, with a shadow, on every Space and stationary, transparent until shown.
    static constexpr platform::appkit::NSWindowStyleMask kPanelStyle =
        platform::appkit::NSWindowStyleMaskNonactivatingPanel |
        platform::appkit::NSWindowStyleMaskHUDWindow;
    static constexpr platform::appkit::NSWindowLevel kPanelLevel =
        platform::appkit::NSPopUpMenuWindowLevel;
    static constexpr platform::appkit::NSWindowCollectionBehavior kPanelCollectionBehavior =
        platform::appkit::NSWindowCollectionBehaviorCanJoinAllSpaces |
        platform::appkit::NSWindowCollectionBehaviorStationary;
    static constexpr double kFadeInSeconds = 0.15;
    static constexpr double kFadeOutSeconds = 0.1;
    // The pause after a window event before the windows are read again.
    static constexpr double kEventRefreshDelay = 0.2;
    static constexpr double kSwipeThreshold = 30.0;

    // Room around and between the cards, per row for the title lines, and for the header.
    static constexpr double kCardSpacing = 12;
    static constexpr double kTitleRoom = 17;
    static constexpr double kHeaderRoom = 40;
    static constexpr int kMaxColumns = 4;
    static constexpr double kScreenInset = 8;

    // A controller over `settings` (the shared settings in the application; tests give their
    // own), the frame cache of the process's thumbnail generator and `services`.
    [[nodiscard]] static std::shared_ptr<PreviewPanelController> create(
        AppSettings& settings = AppSettings::shared(), Services services = {});
    // The same, for the geometry alone (tests): its tasks and callbacks do nothing unless it is
    // owned by a shared pointer.
    explicit PreviewPanelController(AppSettings& settings = AppSettings::shared(),
                                    Services services = {});
    ~PreviewPanelController();
    PreviewPanelController(const PreviewPanelController&) = delete;
    PreviewPanelController& operator=(const PreviewPanelController&) = delete;

    // Shows `windows` (not empty, each id once, in the tile's order) of `app` in the panel
    // beside `stageTile` (global, top-left origin): a new view in a new hosting controller, the
    // panel sized and placed, ordered in at alpha 0 (a panel showing another group blinks out)
    // and faded in over 0.15 s (at once with animations off). Subscribes to the window events
    // of the application and installs the scroll monitor, replacing earlier ones. The panel is
    // created by the first show and kept.
    void show(Application app, std::vector<WindowInfo> windows,
              std::optional<platform::cg::CGRect> minimizedAnchor,
              std::optional<platform::cg::CGRect> stageTile);
    // Forgets the shown group (refresh, subscription, order, signature, anchors, scroll
    // monitor) and fades a visible panel out over 0.1 s, ordering it out at the end unless a
    // show or another hide came meanwhile (at once with animations off). Safe when hidden.
    void hide();
    // Whether the global point (top-left origin) lies in the visible panel (also while it
    // fades out): left and bottom edges in, right and top out.
    bool containsScreenPoint(double x, double y) const;

    // Called after a card was clicked.
    std::function<void()> onWindowSelected;

    // The signature of a window: id, minimised and active flags and the whole-number parts of
    // its frame ("311:0:1:100,50,800,600"); a list's joins them with "|". Values that are not
    // finite are written "nan", "inf" and "-inf", and -0 as "0".
    static std::string windowSignature(const WindowInfo& window);
    static std::string windowListSignature(const std::vector<WindowInfo>& windows);
    // The windows in the order the panel first showed them, new ones after; remembers it.
    std::vector<WindowInfo> applyStableOrder(std::vector<WindowInfo> windows);
    // A refreshed list of `app`'s windows: kept to the tile's windows, in the stable order; an
    // empty result hides the panel; a changed signature rebuilds the view in the current
    // hosting view (cards that stay keep their state), sets the content size and re-places the
    // panel when a side changed by more than 1 point. Ignored for another application.
    void applyWindows(std::vector<WindowInfo> windows, Application app);
    // Reads `app`'s windows again `delay` seconds from now, replacing a pending refresh; one
    // due sooner for a shorter delay still runs first (an action does not put off the refresh
    // a window event asked for).
    void scheduleRefresh(Application app, double delay);
    // A window event of the subscription for process `pid`.
    void handleWindowEvent(const vexilo::WindowEvent& event, pid_t pid);

    // The panel's view for `app` and `windows`, its callbacks holding the controller weakly.
    PreviewPanelView makePanelView(Application app, std::vector<WindowInfo> windows);

    // The panel's content size for `windows` (not empty): the cards of the thumbnail box in at
    // most four columns. The settings and the frame cache are read now. Kept as the panel has
    // it: a thumbnail size changed while the panel shows re-lays its cards at once (the view
    // observes the settings), but the panel keeps this size until a refresh changes the window
    // list and sizes it again.
    platform::cg::CGSize panelSize(const std::vector<WindowInfo>& windows) const;
    // Places `panel` beside the stored tile frame; nothing happens without one.
    void positionPanel(platform::appkit::NSWindow& panel) const;
    // Places `panel` beside `tile` with the gap of the settings, on the screens as they are
    // now; without a screen (or with an origin that is not a finite point) it stays.
    void positionBesideStageTile(platform::appkit::NSWindow& panel,
                                 platform::cg::CGRect tile) const;

    // The large preview: resting on a card for the settings' delay lays a live image of its
    // window exactly over the window's frame, in a second panel under the preview panel that
    // ignores the mouse, captured again once a second while it shows; leaving the card or
    // hiding the panel fades it out over 0.1 s. The large panel as it is created: a
    // non-activating panel at the floating level, clear, without a shadow, on every Space,
    // transient and out of window cycling, transparent until shown.
    static constexpr platform::appkit::NSWindowStyleMask kLargePanelStyle =
        platform::appkit::NSWindowStyleMaskNonactivatingPanel;
    static constexpr platform::appkit::NSWindowLevel kLargePanelLevel =
        platform::appkit::NSFloatingWindowLevel;
    static constexpr platform::appkit::NSWindowCollectionBehavior kLargePanelCollectionBehavior =
        platform::appkit::NSWindowCollectionBehaviorCanJoinAllSpaces |
        platform::appkit::NSWindowCollectionBehaviorTransient |
        platform::appkit::NSWindowCollectionBehaviorIgnoresCycle;
    static constexpr double kLargeFadeInSeconds = 0.18;
    static constexpr double kLargeCornerRadius = 10;
    // The wait between the presentation of a capture and the next one.
    static constexpr std::chrono::seconds kLargeRecaptureInterval{1};
    // The longest delay that is waited out; a longer one (+inf too) lasts until cancelled.
    static constexpr double kLongestLargePreviewDelay = 1e9;

    // The wait of a `fullSizeDelay` of `seconds`: none for NaN or not above 0; nothing (a wait
    // that only cancellation ends) above 1e9 s, +inf included; else whole nanoseconds,
    // truncated.
    static std::optional<platform::runtime::Duration> largePreviewDelay(double seconds);
    // Captures `window` (the thumbnail for a window on another Space, else a full-size preview
    // at its frame size, which the frame cache may answer) and presents the image, unless the
    // panel was hidden or the pointer left the window's card meanwhile.
    void showLargePreview(WindowInfo window);
    // Puts `image` into the large panel over the window's frame (turned into the framework's
    // coordinates with the first screen's height) and restarts the recapture: in place at alpha
    // 1 when the panel shows above half opacity, else faded in over 0.18 s (at once with
    // animations off). Nothing without a screen, or for a frame without area or not finite.
    void presentLargePreview(platform::appkit::NSImageRef image, WindowInfo window);
    // Replaces the recapture with one for `window`: every second, while the large preview shows
    // that window, a full-size preview whose fresh answer is presented (other answers skipped).
    void startLargePreviewRefresh(WindowInfo window);

    const std::shared_ptr<platform::appkit::NSPanel>& largePanel() const { return largePanel_; }
    const std::optional<WindowInfo>& largePreviewWindow() const { return largePreviewWindow_; }
    bool hasLargePreviewWait() const { return largePreviewTask_.has_value(); }
    bool hasLargeRecapture() const { return largeRefreshTask_.has_value(); }
    // How many presentations there have been.
    std::uint64_t largePresentations() const { return largePresentations_; }

    // Acting on a card's window (CardActions.cpp). Main thread; nothing is answered. A click
    // hides the panel and focuses the window; the buttons and the swipes minimise, restore,
    // zoom and close it through its accessibility element, and every action reads the
    // application's windows again 1.5 s later, replacing a pending refresh (but not putting off
    // a sooner one that a window event asked for). The delayed steps (the close or zoom after an
    // un-minimise, the previous front application brought back) are started and forgotten: hide
    // and show do not stop them.
    static constexpr double kActionRefreshDelay = 1.5;
    // From an un-minimise to the close or zoom that follows it.
    static constexpr platform::runtime::Duration kUnminimizeSettleDelay =
        std::chrono::milliseconds(250);
    // From a restore to the previous front application coming back.
    static constexpr platform::runtime::Duration kFrontAgainDelay = std::chrono::milliseconds(120);
    // A frame this close in every value (strictly) to the zoomed frame counts as zoomed.
    static constexpr double kZoomTolerance = 4;

    // Closes the window: at once, or, when it is minimised, un-minimised now and closed
    // kUnminimizeSettleDelay later; a failed close is ignored. Nothing without a library record.
    void closeWindow(const WindowInfo& window);
    // Un-minimises `element` (a window of process `pid`) and, kFrontAgainDelay later, brings
    // the application that was in front before back, unless it was `pid`'s or has quit.
    void restoreMinimizedWindow(const platform::ax::AXUIElementRef& element, pid_t pid);
    // toggleZoom, after un-minimising a minimised window and waiting kUnminimizeSettleDelay.
    void zoomWindow(const WindowInfo& window);
    // Sets the window to the visible frame of the screen holding its centre (else the first
    // screen), remembering its frame; a window already there with a remembered frame goes back
    // to it. Nothing when its frame cannot be read or there is no screen.
    void toggleZoom(const WindowInfo& window);
    // Sets "AXPosition", then "AXSize" of `element` to `frame` (global, top-left origin); a
    // value that cannot be made is skipped and refusals are ignored.
    static void setWindowFrame(const platform::ax::AXUIElementRef& element,
                               platform::cg::CGRect frame);
    // The scroll monitor's handler: sums a trackpad gesture's vertical deltas while a group
    // shows and, at the gesture's end, minimises (below -30) or restores or zooms (above 30)
    // the window of the hovered card. Mouse-wheel events are ignored. Allocates nothing unless
    // it acts.
    void handleScrollEvent(const platform::appkit::NSEvent& event);
    // Sets the card the swipes act on, as the pointer entering a card hands it over.
    void setHoveredCardWindow(std::optional<WindowInfo> window) {
        hoveredCardWindow_ = std::move(window);
    }
    // The frames saved by a zoom, by window id, for the way back; kept for the whole run.
    const std::map<WindowID, platform::cg::CGRect>& preZoomFrames() const { return preZoomFrames_; }

    // The frame of the Stage Manager tile the panel belongs to (global, top-left origin).
    const std::optional<platform::cg::CGRect>& currentStageAnchor() const {
        return currentStageAnchor_;
    }
    void setCurrentStageAnchor(std::optional<platform::cg::CGRect> tile) {
        currentStageAnchor_ = tile;
    }

    // State, for tests and the demo.
    const std::shared_ptr<platform::appkit::NSPanel>& panel() const { return panel_; }
    const Application& currentApp() const { return currentApp_; }
    const std::optional<platform::cg::CGRect>& currentMinimizedAnchor() const {
        return currentMinimizedAnchor_;
    }
    const std::optional<std::set<WindowID>>& currentStageWindowIDs() const {
        return currentStageWindowIDs_;
    }
    const std::vector<WindowID>& stableWindowOrder() const { return stableWindowOrder_; }
    const std::string& lastAppliedSignature() const { return lastAppliedSignature_; }
    platform::cg::CGSize lastAppliedPanelSize() const { return lastAppliedPanelSize_; }
    bool isFadingOut() const { return isFadingOut_; }
    bool hasPendingRefresh() const { return refreshTask_.has_value(); }
    const std::optional<platform::appkit::NSEventMonitor>& scrollMonitor() const {
        return scrollMonitor_;
    }
    double accumulatedSwipeDeltaY() const { return accumulatedSwipeDeltaY_; }
    const std::optional<WindowInfo>& hoveredCardWindow() const { return hoveredCardWindow_; }

  private:
    void subscribeToWindowEvents(pid_t pid);
    void installScrollMonitor();
    void removeScrollMonitor();
    void hideLargePreview();
    // The card callbacks; what they do to the window comes with the card actions.
    void handleCardSelected(const WindowInfo& window, const Application& app);
    void handleCardAction(WindowAction action, const WindowInfo& window, const Application& app);
    void handleCardHover(bool inside, const WindowInfo& window, const Application& app);
    void createPanel();
    // A hosting controller of the view for `windows`, which never sizes the panel itself.
    std::shared_ptr<platform::appkit::NSHostingController> makeHostingController(
        const Application& app, const std::vector<WindowInfo>& windows, platform::cg::CGSize size);
    void fadeOut();
    // Orders the panel out and lets its view go.
    void orderOut();
    std::shared_ptr<WindowLibrary> library() const;

    AppSettings& settings_;
    Services services_;
    std::shared_ptr<platform::appkit::NSPanel> panel_;
    Application currentApp_;
    std::optional<platform::cg::CGRect> currentMinimizedAnchor_;
    std::optional<platform::runtime::JoinHandle<void>> largePreviewTask_;
    std::shared_ptr<platform::appkit::NSPanel> largePanel_;
    std::optional<WindowInfo> largePreviewWindow_;
    std::optional<platform::runtime::JoinHandle<void>> largeRefreshTask_;
    // Advanced by every presentation: a fade-out orders the large panel out only while the
    // value it took is current, so the completion of a fade that a presentation superseded (the
    // toolkit ends it at once and completes its group then, at alpha 0) leaves the new preview.
    std::uint64_t largePresentations_ = 0;
    std::optional<WindowInfo> hoveredCardWindow_;
    std::optional<platform::appkit::NSEventMonitor> scrollMonitor_;
    double accumulatedSwipeDeltaY_ = 0;
    bool isFadingOut_ = false;
    // Advanced by every show and hide: a fade-out orders the panel out only while the value it
    // took is current, so the completion of a fade that a later hide superseded (the toolkit
    // ends it at once and completes its group then) leaves the later fade alone.
    std::uint64_t fadeGeneration_ = 0;
    std::optional<platform::runtime::JoinHandle<void>> refreshTask_;
    // When the pending refresh next reads the windows, and the delay that asked for it.
    platform::runtime::Instant refreshDue_{};
    double refreshDelay_ = 0;
    std::optional<platform::runtime::Subscription> eventsCancellable_;
    std::string lastAppliedSignature_;
    platform::cg::CGSize lastAppliedPanelSize_{0, 0};
    std::vector<WindowID> stableWindowOrder_;
    std::optional<platform::cg::CGRect> currentStageAnchor_;
    std::optional<std::set<WindowID>> currentStageWindowIDs_;
    std::map<WindowID, platform::cg::CGRect> preZoomFrames_;
};

}  // namespace vistrel
