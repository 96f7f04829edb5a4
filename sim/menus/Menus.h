// The menus area of the simulated machine: what the window server sees of the application's
// menus and status items. A menu is a window of the application's own at the pop-up menu level
// and a status item one at the status level (NSMenu.h, NSStatusBar.h), so they are listed,
// drawn and hit-tested as the application's other windows; this area records each menu that
// opened (its window and rows) and how it closed, and journals both in the area "appkit":
// "menuOpened" (window: the menu's; name: the rows joined by "|"), "menuClosed" (name: the
// chosen row's title, or "" when dismissed).
//
// Not simulated: menu tracking as a loop of its own (opening a menu answers at once and the
// menu tracks the input while the main queue runs), submenus, highlighting a row under the
// pointer, scrolling a menu taller than its screen, and the other applications' menu bars.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cg/CGWindow.h"

namespace sim {

class Kernel;
class Installation;

// One opening of a menu.
struct MenuRecord {
    platform::cg::CGWindowID window = 0;
    std::vector<std::string> rows;  // titles; a separator is "-"
    bool open = true;
    std::optional<std::string> chosen;  // the chosen row's title; none while open or dismissed
};

class Menus {
  public:
    explicit Menus(Kernel& kernel);
    ~Menus();
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    // Every menu opened, oldest first.
    std::vector<MenuRecord> opened() const;
    // The menu open now, if any.
    std::optional<MenuRecord> openMenu() const;

    // Puts the menu backend in.
    void installInto(Installation& installation);

  private:
    class Backend;

    Kernel& kernel_;
    std::vector<MenuRecord> menus_;  // guarded by the kernel's lock
};

}  // namespace sim
