// The Dock of the simulated machine: a process with the bundle identifier "com.apple.dock"
// whose application element lists, among its "AXChildren", one "AXList" after a decoy whose
// role cannot be read; the list's children are the Dock items, each with an "AXSubrole"
// ("AXApplicationDockItem" for an application, others for folders, the trash, separators), an
// "AXTitle" and an "AXStatusLabel", the badge, which can be text, empty, absent, not text or a
// read that cannot complete. Built on the accessibility area's generic elements and attribute
// overrides, so every read of the Dock is journalled like any accessibility call.
//
// A removed item leaves the list and its element is gone: a handle kept from before fails every
// read. Not simulated: the Dock keeping its items in step with launches and quits (tests add and
// remove items), the Dock's windows, menus and drag and drop.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXUIElement.h"

namespace sim {

class Accessibility;
class Kernel;

// What an item's "AXStatusLabel" answers.
struct StatusLabel {
    enum class Kind { text, absent, notText, cannotComplete };
    Kind kind = Kind::absent;
    std::string text{};

    static StatusLabel of(std::string text) { return {Kind::text, std::move(text)}; }
    static StatusLabel absent() { return {}; }
    static StatusLabel notText() { return {Kind::notText}; }
    static StatusLabel cannotComplete() { return {Kind::cannotComplete}; }
};

class Dock {
  public:
    using AXUIElementRef = platform::ax::AXUIElementRef;
    static constexpr const char* kApplicationItem = "AXApplicationDockItem";

    // Launches the Dock process with an empty list.
    Dock(Kernel& kernel, Accessibility& accessibility);

    pid_t pid() const { return pid_; }
    AXUIElementRef list() const { return list_; }

    // Adds an item at the end of the list; a title of none reads as a number, not text.
    AXUIElementRef addItem(std::optional<std::string> title,
                           std::string subrole = kApplicationItem);
    // The first item added with that title and not removed since; null when none.
    AXUIElementRef item(const std::string& title) const;
    void setStatusLabel(const AXUIElementRef& item, const StatusLabel& label);
    // Sets the badge of the item with that title (none: absent).
    void setBadge(const std::string& title, std::optional<std::string> text);
    void removeItem(const AXUIElementRef& item);
    // The application element lists the decoy alone while the list is withdrawn.
    void setListShown(bool shown);

  private:
    void publishItems();

    Accessibility& accessibility_;
    pid_t pid_ = 0;
    AXUIElementRef decoy_;
    AXUIElementRef list_;
    struct Item {
        std::optional<std::string> title;
        AXUIElementRef element;
    };
    std::vector<Item> items_;
};

}  // namespace sim
