// Windows and panels of the process: style, level, opacity and background, shadow, collection
// behaviour, mouse events, an alpha value that animates through animation contexts
// (NSAnimationContext.h), frame, ordering, key window, title and title bar, and a hosting
// content view. A window registers with the window server when it is first ordered in and gets
// its window number then (0 before, and without a window server); every later change is told
// to the server, which lists the window at its level and composes it into the desktop. A
// window outlives the server it registered with only as a window of none: once another server
// (or none) is installed it calls the old one no more, and is ordered in on the new one afresh.
//
// Frames are in the application framework's coordinates: points, origin at the bottom left of
// the main screen, y growing upwards. A titled window's frame is its content rectangle with the
// title bar above it (the frame grows around the content the application asked for); a window
// without a title bar, or one whose content view spans the full size, is its content. The
// content view's frame is (0, 0, content width, content height). The window draws its frame
// (platform/ui/WindowChrome.h): a titled one its title bar, with the title and the three
// buttons (those its style does not allow dimmed), and rounded corners; a borderless one
// nothing around its content. Pointer input reaches the window from the window server in window
// coordinates with the origin at the top left; a press on the close button closes the window,
// and what lies below the title bar goes to the content view, in its own coordinates, unless
// the window ignores mouse events. A menu the content's views ask for (a pop-up button's) opens
// as a menu (NSMenu.h) under the view that asked, over the window. Windows are made with std::make_shared
// (a subclass overrides canBecomeKeyWindow / canBecomeMainWindow) and belong to the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/NSAnimationContext.h"
#include "platform/appkit/NSHostingController.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/WindowServerConnection.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Paint.h"

namespace platform::appkit {

using NSWindowStyleMask = std::uint64_t;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1 << 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 1 << 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 1 << 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 1 << 3;
inline constexpr NSWindowStyleMask NSWindowStyleMaskUtilityWindow = 1 << 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskNonactivatingPanel = 1 << 7;
inline constexpr NSWindowStyleMask NSWindowStyleMaskHUDWindow = 1 << 13;
inline constexpr NSWindowStyleMask NSWindowStyleMaskFullSizeContentView = 1 << 15;

using NSWindowLevel = std::int32_t;
inline constexpr NSWindowLevel NSNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSFloatingWindowLevel = 3;
inline constexpr NSWindowLevel NSModalPanelWindowLevel = 8;
inline constexpr NSWindowLevel NSStatusWindowLevel = 25;
inline constexpr NSWindowLevel NSPopUpMenuWindowLevel = 101;
inline constexpr NSWindowLevel NSScreenSaverWindowLevel = 1000;

using NSWindowCollectionBehavior = std::uint64_t;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorMoveToActiveSpace = 1 << 1;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorManaged = 1 << 2;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorTransient = 1 << 3;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorStationary = 1 << 4;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorIgnoresCycle = 1 << 6;
inline constexpr NSWindowCollectionBehavior NSWindowCollectionBehaviorFullScreenAuxiliary = 1 << 8;

enum NSBackingStoreType { NSBackingStoreBuffered = 2 };
enum class NSWindowTitleVisibility { visible, hidden };

class NSWindow;

class NSWindowDelegate {
  public:
    virtual ~NSWindowDelegate() = default;
    // The window is about to close (before it leaves the screen).
    virtual void windowWillClose(NSWindow&) {}
};

class NSWindow : public std::enable_shared_from_this<NSWindow>, public WindowContent {
  public:
    NSWindow(platform::cg::CGRect contentRect, NSWindowStyleMask style,
             NSBackingStoreType backing = NSBackingStoreBuffered, bool defer = false);
    ~NSWindow() override;
    NSWindow(const NSWindow&) = delete;
    NSWindow& operator=(const NSWindow&) = delete;

    // Whether the window may become the key / main window: by default a window with a title
    // bar or that can be resized may; a borderless one may not. Subclasses override.
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;

    NSWindowStyleMask styleMask() const { return style_; }
    // A new style keeps the frame, as the platform's does; the content takes what the new
    // frame leaves it.
    void setStyleMask(NSWindowStyleMask style);
    // The content rectangle of a window of this style with `frame`, and the reverse (framework
    // coordinates: the two share their bottom-left corner).
    platform::cg::CGRect contentRectForFrameRect(platform::cg::CGRect frame) const;
    platform::cg::CGRect frameRectForContentRect(platform::cg::CGRect content) const;
    NSWindowLevel level() const { return level_; }
    void setLevel(NSWindowLevel level);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    // The colour behind the content view; clear draws nothing there.
    platform::ui::RGBA backgroundColor() const { return background_; }
    void setBackgroundColor(platform::ui::RGBA colour) { background_ = colour; }
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);
    NSWindowCollectionBehavior collectionBehavior() const { return collection_; }
    void setCollectionBehavior(NSWindowCollectionBehavior behavior);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);

    // The alpha value shown now (during an animation, the value it has reached).
    double alphaValue() const;
    // Sets the alpha at once, stopping a running alpha animation (see NSAnimationContext.h).
    void setAlphaValue(double alpha);

    // Changes that animate inside an animation group (and are immediate outside one).
    class Animator {
      public:
        explicit Animator(NSWindow& window) : window_(window) {}
        void setAlphaValue(double alpha);

      private:
        NSWindow& window_;
    };
    Animator animator() { return Animator(*this); }

    platform::cg::CGRect frame() const { return frame_; }
    void setFrame(platform::cg::CGRect frame, bool display = true);
    void setFrameOrigin(platform::cg::CGPoint origin);
    std::shared_ptr<NSHostingView> contentView() const { return contentView_; }
    // Makes `view` the content view (without a controller); its frame becomes
    // (0, 0, width, height) of the window.
    void setContentView(std::shared_ptr<NSHostingView> view);
    // Makes the controller's view the content view. A controller with sizing options resizes
    // the window's content to its view's fitting size (origin kept); one with the empty set
    // leaves the window's size alone.
    void setContentViewController(std::shared_ptr<NSHostingController> controller);
    const std::shared_ptr<NSHostingController>& contentViewController() const {
        return contentViewController_;
    }
    // Resizes the window so that its content has `size` (the frame grows by the title bar),
    // keeping the frame's origin.
    void setContentSize(platform::cg::CGSize size);
    // How the window was created: its backing store and whether its creation was deferred.
    NSBackingStoreType backingType() const { return backing_; }
    bool isDeferred() const { return deferred_; }

    // Ordering. orderFront and orderFrontRegardless bring the window in front of the windows of
    // its level (the second whether or not the application is active: the same here);
    // orderOut removes it from the screen (and from being key).
    void orderFront();
    void orderFrontRegardless();
    void orderOut();
    void makeKeyWindow();
    void makeKeyAndOrderFront();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }
    // Closes the window: the delegate hears will-close, then it leaves the screen. A window
    // released when closed also leaves the window server for good: it cannot be shown again.
    void close();
    // The close button of a titled, closable window, in window coordinates (origin at the top
    // left of the frame, in the title bar); none for a window without one. A press and release
    // on it closes the window.
    std::optional<platform::cg::CGRect> closeButtonFrame() const;
    // Whether close releases the window (true for a window, as on the platform).
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }
    // Moves the window to the middle of the visible frame of the screen that holds the key
    // window (else of the main screen); without a screen it stays.
    void center();
    // The window server's number; 0 until the window was first ordered in (and again after its
    // server was taken out, until it is ordered in on the installed one).
    std::int64_t windowNumber() const { return number_; }
    // The key window of the application, if any.
    static std::shared_ptr<NSWindow> keyWindowOfApplication();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NSWindowTitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(NSWindowTitleVisibility v) { titleVisibility_ = v; }
    bool titlebarAppearsTransparent() const { return transparentTitlebar_; }
    void setTitlebarAppearsTransparent(bool t) { transparentTitlebar_ = t; }
    bool isMovable() const { return movable_; }
    void setMovable(bool m) { movable_ = m; }
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool m) { movableByBackground_ = m; }
    // May the window show while no user session is unlocked (the login and lock screens).
    bool canBecomeVisibleWithoutLogin() const { return visibleWithoutLogin_; }
    void setCanBecomeVisibleWithoutLogin(bool v);
    std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NSWindowDelegate> delegate) { delegate_ = std::move(delegate); }

    // WindowContent: called by the window server.
    platform::cf::ImageRef renderContent(double scale,
                                         const platform::ui::Backdrop* backdrop) override;
    void pointerMoved(platform::cg::CGPoint point) override;
    void pointerExited() override;
    void pointerDown(platform::cg::CGPoint point) override;
    void pointerUp(platform::cg::CGPoint point) override;
    void scrollWheel(platform::cg::CGPoint point, const platform::ui::ScrollEvent& event) override;
    void keyDown(const platform::ui::KeyEvent& event) override;
    // A drag moves a movable window: one with a title bar, or one movable by its background.
    bool userDragged(platform::cg::CGPoint origin) override;

  private:
    // Points from the top of the frame to the top of the content view (the title bar's height,
    // or 0).
    double contentTop() const;
    void layOutContentView();
    // Opens the menu a view of the content asked for, under its anchor.
    void popUpMenu(platform::ui::MenuRequest request);
    // A point of the window (origin at its top left) in the content view's coordinates.
    platform::cg::CGPoint inContent(platform::cg::CGPoint point) const;
    void startAlpha(double to, std::optional<platform::observation::Animation> animation,
                    std::shared_ptr<detail::AnimationGroup> group);
    void endAlphaAnimation();
    void publish(bool raise = false);
    WindowServerState serverState() const;
    // The server the window is registered with while that server is still the installed one.
    // Once it was taken out (its machine may be gone), the window forgets its number without
    // calling it and registers with the installed server when it is next ordered in.
    std::shared_ptr<WindowServerConnection> registeredServer();

    NSWindowStyleMask style_;
    NSWindowLevel level_ = NSNormalWindowLevel;
    bool opaque_ = true;
    platform::ui::RGBA background_{0.93, 0.93, 0.93, 1};
    bool hasShadow_ = true;
    NSWindowCollectionBehavior collection_ = 0;
    bool ignoresMouse_ = false;
    AlphaState alpha_;
    std::shared_ptr<detail::AnimationGroup> alphaGroup_;  // of the running alpha animation
    platform::runtime::Timer alphaEnd_;
    platform::cg::CGRect frame_;
    std::shared_ptr<NSHostingView> contentView_;
    std::shared_ptr<NSHostingController> contentViewController_;
    NSBackingStoreType backing_;
    bool deferred_;
    bool visible_ = false;
    std::int64_t number_ = 0;
    std::shared_ptr<WindowServerConnection> server_;  // the one the number came from
    std::string title_;
    NSWindowTitleVisibility titleVisibility_ = NSWindowTitleVisibility::visible;
    bool transparentTitlebar_ = false;
    bool movable_ = true;
    bool movableByBackground_ = false;
    bool visibleWithoutLogin_ = false;
    std::weak_ptr<NSWindowDelegate> delegate_;
    bool releasedWhenClosed_ = true;
    bool released_ = false;            // closed while released when closed
    bool closeButtonPressed_ = false;  // a press began on the close button
};

// A panel: a window that floats over documents and, as a non-activating panel, can take key
// focus without activating its application.
class NSPanel : public NSWindow {
  public:
    using NSWindow::NSWindow;
    bool canBecomeKeyWindow() const override;
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded() const { return keyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool v) { keyOnlyIfNeeded_ = v; }
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    void setHidesOnDeactivate(bool v) { hidesOnDeactivate_ = v; }

  private:
    bool floating_ = false;
    bool keyOnlyIfNeeded_ = false;
    bool hidesOnDeactivate_ = true;
};

}  // namespace platform::appkit
