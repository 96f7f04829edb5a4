// Menus and their items: a title, an action sent to a target, a key equivalent with the
// Command key, the enabled flag, the state (an item that is on shows a check mark) and
// separators. An action is a selector: its name and the
// method it runs on its target. An item with a target sends it there while the target lives
// (a gone target gets nothing); an item without one goes up the responder chain, which here
// ends at the application: the standard terminate action reaches NSApplication::terminate,
// any other action without a target reaches nobody.
//
// A menu opens as a window at the pop-up menu level in the one window stack, drawn by the view
// toolkit (a row per item, its key equivalent on the right, separators as lines), and becomes
// the key window while it is open. It stays inside its screen: a menu that would pass an edge
// moves back in (up, when it would pass the bottom). While it is open it tracks the input: a click
// on an enabled row, or the Command key with a row's key equivalent, chooses that row: the menu
// closes, then the row's action runs, before the click or the key press returns. Escape, or a press
// outside the menu (also on another application's window or on the desktop, as far as the machine
// lets the application watch other applications' input), closes it without a choice. The
// application's menu backend is told of each opening, choice and dismissal. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/ui/ViewHost.h"

namespace platform::appkit {

class NSWindow;

// A control's or menu item's state.
using NSControlStateValue = int;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;

// An action: what the platform names by a selector and sends to a target.
struct Selector {
    std::string name;
    // Runs the method on the target; empty for the application's own actions.
    std::function<void()> perform;
};
// The application's standard terminate action ("terminate:").
Selector terminateSelector();

class NSMenuItem {
  public:
    NSMenuItem(std::string title, std::optional<Selector> action, std::string keyEquivalent);
    // A separator line: no title, no action, never enabled.
    static std::shared_ptr<NSMenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::optional<Selector>& action() const { return action_; }
    void setAction(std::optional<Selector> action) { action_ = std::move(action); }
    // The object the action is sent to, held weakly; none: the responder chain.
    std::shared_ptr<const void> target() const { return target_.lock(); }
    bool hasTarget() const { return hasTarget_; }
    void setTarget(std::weak_ptr<const void> target);
    // The key that chooses the item with the Command key held; empty: none.
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    bool isEnabled() const { return enabled_ && !separator_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSeparatorItem() const { return separator_; }
    // On: the row shows a check mark before its title.
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state) { state_ = state; }

    // Sends the action: to the target while it lives, without a target up the responder
    // chain. Answers whether anybody received it.
    bool sendAction() const;

  private:
    std::string title_;
    std::optional<Selector> action_;
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    std::string keyEquivalent_;
    bool enabled_ = true;
    bool separator_ = false;
    NSControlStateValue state_ = NSControlStateValueOff;
};

class NSMenu : public std::enable_shared_from_this<NSMenu> {
  public:
    explicit NSMenu(std::string title = "");
    ~NSMenu();
    NSMenu(const NSMenu&) = delete;
    NSMenu& operator=(const NSMenu&) = delete;

    void addItem(std::shared_ptr<NSMenuItem> item);
    // Adds an item with this title, action and key equivalent, and answers it.
    std::shared_ptr<NSMenuItem> addItemWithTitle(std::string title, std::optional<Selector> action,
                                                 std::string keyEquivalent);
    const std::vector<std::shared_ptr<NSMenuItem>>& items() const { return items_; }
    std::size_t numberOfItems() const { return items_.size(); }

    // Opens the menu with its top-left corner at `topLeft` (framework coordinates: origin at
    // the bottom left of the main screen) and answers at once; the menu stays open, tracking
    // the input, until a row is chosen or it is dismissed.
    void popUpAt(platform::cg::CGPoint topLeft);
    // Closes the open menu without a choice; nothing when it is closed.
    void cancelTracking();
    bool isOpen() const { return tracking_ != nullptr; }
    // The window of the open menu; null while closed.
    std::shared_ptr<NSWindow> window() const;
    // Runs when the menu closes, with the index of the chosen row or none.
    void setOnClose(std::function<void(std::optional<std::size_t>)> onClose) {
        onClose_ = std::move(onClose);
    }

    // The colour scheme the menu's window is drawn in; none (the default): the system
    // appearance's at the moment the menu opens. A menu a view opens takes the view's.
    void setAppearance(std::optional<platform::ui::ColorScheme> scheme) { appearance_ = scheme; }

    // The tag of row `index` in the menu window's views (for inspection and a person's click).
    static std::string rowTag(std::size_t index);
    // The menu a view asked its window for (a pop-up button's): a row per title without an
    // action, the checked one on, closing with the request's handler.
    static std::shared_ptr<NSMenu> forRequest(platform::ui::MenuRequest request);
    // The menu as its window draws it, at `scale` pixels per point, without opening it (for
    // pictures of a menu).
    platform::cf::ImageRef picture(double scale);

    struct Tracking;

  private:
    void close(std::optional<std::size_t> chosen);
    // The menu's window with its top-left corner at `topLeft`, moved inside the main screen.
    std::shared_ptr<NSWindow> makePanel(platform::cg::CGPoint topLeft);

    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    std::shared_ptr<Tracking> tracking_;
    std::function<void(std::optional<std::size_t>)> onClose_;
    std::optional<platform::ui::ColorScheme> appearance_;
};

// What the machine hears of the application's menus.
class MenuBackend {
  public:
    virtual ~MenuBackend() = default;
    // A menu opened with these row titles (separators as "-") in window `window`.
    virtual void menuOpened(std::int64_t window, const std::vector<std::string>& rows) = 0;
    // The menu closed: chosen row (none: dismissed).
    virtual void menuClosed(std::optional<std::string> chosenTitle) = 0;
};

void installMenuBackend(std::shared_ptr<MenuBackend> backend);
std::shared_ptr<MenuBackend> installedMenuBackend();

}  // namespace platform::appkit
