// The system status bar and its items. Each item is a small window at the status level in the
// menu bar of the main screen, so it is drawn in the desktop's menu bar and takes the pointer
// through the one window stack like any window. Items stand right to left in the order they
// were made, left of the system's own items (the clock); a removed item leaves its place to
// the items made after it. A square item is as wide as the bar is thick; a variable one as
// wide as its button's title or image.
//
// An item's button shows an image (drawn as a template in the menu bar's text colour when it
// is one) or a title, and sends its action to its target when clicked. With a menu attached,
// a click, or performClick, opens the menu below the item (NSMenu.h) and sends no action.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"

namespace platform::appkit {

class NSPanel;
class NSStatusItem;

inline constexpr double NSVariableStatusItemLength = -1;
inline constexpr double NSSquareStatusItemLength = -2;

class NSStatusBarButton {
  public:
    explicit NSStatusBarButton(NSStatusItem& item) : item_(item) {}

    std::shared_ptr<NSImage> image() const { return image_; }
    void setImage(std::shared_ptr<NSImage> image);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::optional<Selector>& action() const { return action_; }
    void setAction(std::optional<Selector> action) { action_ = std::move(action); }
    std::shared_ptr<const void> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<const void> target) { target_ = std::move(target); }

    // A click: opens the item's menu when one is attached (and sends no action), else sends
    // the action to its target while the target lives.
    void performClick();

  private:
    NSStatusItem& item_;
    std::shared_ptr<NSImage> image_;
    std::string title_;
    std::optional<Selector> action_;
    std::weak_ptr<const void> target_;
};

class NSStatusItem : public std::enable_shared_from_this<NSStatusItem> {
  public:
    // Made by the status bar; public for make_shared only.
    struct Token {};
    NSStatusItem(Token, double length);
    ~NSStatusItem();
    NSStatusItem(const NSStatusItem&) = delete;
    NSStatusItem& operator=(const NSStatusItem&) = delete;

    double length() const { return length_; }
    // The button; always there while the item is in the bar, null once it was removed.
    NSStatusBarButton* button() { return removed_ ? nullptr : &button_; }
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu) { menu_ = std::move(menu); }
    // The item's window in the menu bar (null once removed), for the window list and input.
    std::shared_ptr<NSPanel> window() const { return window_; }

  private:
    friend class NSStatusBar;
    friend class NSStatusBarButton;
    double width() const;
    void redraw();
    void openMenu();

    double length_;
    NSStatusBarButton button_;
    std::shared_ptr<NSMenu> menu_;
    std::shared_ptr<NSPanel> window_;
    bool removed_ = false;
    bool highlighted_ = false;  // pressed while its menu is open
};

class NSStatusBar {
  public:
    static NSStatusBar& systemStatusBar();

    // The menu bar's thickness (a square item's width), in points.
    double thickness() const;
    // A new item at the left of the items made before it.
    std::shared_ptr<NSStatusItem> statusItemWithLength(double length);
    // Takes the item out of the bar; its window goes and the items left of it move right.
    void removeStatusItem(const std::shared_ptr<NSStatusItem>& item);
    // The items in the bar, in the order they were made.
    const std::vector<std::shared_ptr<NSStatusItem>>& items() const { return items_; }

    // Places every item again (after a change of an item's width or of the screens).
    void layOut();

  private:
    NSStatusBar() = default;
    std::vector<std::shared_ptr<NSStatusItem>> items_;
};

}  // namespace platform::appkit
