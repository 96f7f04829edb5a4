/*
 * Simulates the Dock's accessibility tree inside the World. The constructor launches an accessory
 * Dock process and gives its application element two children: a group whose role cannot be read,
 * and a list whose children are the items. addItem and removeItem keep items_ and the list's
 * AXChildren in step through publishItems. setListShown rewrites the application's children to
 * include or leave out the list. Each item is a generic element with the role AXDockItem, and its
 * AXStatusLabel is controlled through attribute overrides and failures.
 */
#include "sim/SimDock.h"

#include <algorithm>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "sim/World.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;

SimDock::SimDock(World& world) : world_(world) {
    AppDescription description;
    description.name = "Dock";
    description.bundleID = "com.apple.dock";
    description.policy = platform::appkit::NSApplicationActivationPolicyAccessory;
    pid_ = world_.launchApp(description);
    decoy_ = world_.accessibility().addElement(pid_, {.role = "AXGroup"});
    // Reading this first child's role fails with kAXErrorCannotComplete, and it always comes ahead
    // of the list.
    world_.accessibility().failAttribute(decoy_, ax::kAXRoleAttribute, ax::kAXErrorCannotComplete);
    list_ = world_.accessibility().addElement(pid_, {.role = std::string(ax::kAXListRole)});
    setListShown(true);
    publishItems();
}

SimDock::AXUIElementRef SimDock::addItem(std::optional<std::string> title, std::string subrole) {
    ElementDescription description{.role = "AXDockItem"};
    description.attributes.emplace_back(std::string(ax::kAXSubroleAttribute),
                                        cf::makeString(subrole));
    description.attributes.emplace_back(
        std::string(ax::kAXTitleAttribute),
        title ? cf::TypeRef(cf::makeString(*title)) : cf::TypeRef(cf::makeNumber(7)));
    AXUIElementRef element = world_.accessibility().addElement(pid_, description);
    items_.push_back({std::move(title), element});
    // Every new item starts with AXStatusLabel unsupported.
    setStatusLabel(element, StatusLabel::absent());
    publishItems();
    return element;
}

SimDock::AXUIElementRef SimDock::item(const std::string& title) const {
    for (const Item& i : items_) {
        if (i.title == title) return i.element;
    }
    return nullptr;
}

void SimDock::setStatusLabel(const AXUIElementRef& item, const StatusLabel& label) {
    static constexpr std::string_view name = "AXStatusLabel";
    // The text kind overrides the label with the string and notText with a number. The absent and
    // cannotComplete kinds make reads of the label fail with those errors.
    switch (label.kind) {
        case StatusLabel::Kind::text:
            world_.accessibility().overrideAttribute(item, name, cf::makeString(label.text));
            break;
        case StatusLabel::Kind::absent:
            world_.accessibility().failAttribute(item, name, ax::kAXErrorAttributeUnsupported);
            break;
        case StatusLabel::Kind::notText:
            world_.accessibility().overrideAttribute(item, name, cf::makeNumber(3));
            break;
        case StatusLabel::Kind::cannotComplete:
            world_.accessibility().failAttribute(item, name, ax::kAXErrorCannotComplete);
            break;
    }
}

void SimDock::setBadge(const std::string& title, std::optional<std::string> text) {
    AXUIElementRef element = item(title);
    // Unknown titles are ignored. A nullopt text removes the badge by making the label
    // unsupported.
    if (!element) return;
    setStatusLabel(element, text ? StatusLabel::of(std::move(*text)) : StatusLabel::absent());
}

void SimDock::removeItem(const AXUIElementRef& item) {
    // A null item removes nothing from items_, though it is still passed on to removeElement.
    std::erase_if(items_, [&](const Item& i) { return item && i.element->isEqual(*item); });
    world_.accessibility().removeElement(item);
    publishItems();
}

void SimDock::setListShown(bool shown) {
    // The decoy always comes first, so when the list is shown it is the second child.
    std::vector<cf::TypeRef> children{decoy_};
    if (shown) children.push_back(list_);
    world_.accessibility().overrideAttribute(ax::AXUIElementCreateApplication(pid_),
                                             ax::kAXChildrenAttribute,
                                             cf::makeArray(std::move(children)));
}

void SimDock::publishItems() {
    std::vector<cf::TypeRef> children;
    for (const Item& i : items_) children.push_back(i.element);
    world_.accessibility().setElementAttribute(list_, ax::kAXChildrenAttribute,
                                               cf::makeArray(std::move(children)));
}

}  // namespace sim
