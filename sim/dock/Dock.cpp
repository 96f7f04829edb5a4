/*
 * Models the Dock as a launched accessory process whose elements live in the accessibility area.
 * The constructor launches it, makes a decoy group whose role read fails and the list, then
 * publishes the application's children and the list's. Each item is an element with a subrole, a
 * title and a status label; items_ keeps them in list order. Every add or remove republishes the
 * list's AXChildren from items_, so the two stay in step.
 */
#include "sim/dock/Dock.h"

#include <algorithm>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "sim/Kernel.h"
#include "sim/accessibility/Accessibility.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;

Dock::Dock(Kernel& kernel, Accessibility& accessibility) : accessibility_(accessibility) {
    AppDescription description;
    description.name = "Dock";
    description.bundleID = "com.apple.dock";
    description.policy = platform::appkit::NSApplicationActivationPolicyAccessory;
    pid_ = kernel.launchApp(description);
    decoy_ = accessibility_.addElement(pid_, {.role = "AXGroup"});
    // The decoy's role read fails with kAXErrorCannotComplete, and setListShown always places it
    // before the list.
    accessibility_.failAttribute(decoy_, ax::kAXRoleAttribute, ax::kAXErrorCannotComplete);
    list_ = accessibility_.addElement(pid_, {.role = std::string(ax::kAXListRole)});
    // Sets the application element's children; the list's own children, empty at first, come from
    // publishItems.
    setListShown(true);
    publishItems();
}

Dock::AXUIElementRef Dock::addItem(std::optional<std::string> title, std::string subrole) {
    ElementDescription description{.role = "AXDockItem"};
    description.attributes.emplace_back(std::string(ax::kAXSubroleAttribute),
                                        cf::makeString(subrole));
    description.attributes.emplace_back(
        std::string(ax::kAXTitleAttribute),
        title ? cf::TypeRef(cf::makeString(*title)) : cf::TypeRef(cf::makeNumber(7)));
    AXUIElementRef element = accessibility_.addElement(pid_, description);
    items_.push_back({std::move(title), element});
    // A new item starts with no badge: its status label read fails as unsupported.
    setStatusLabel(element, StatusLabel::absent());
    publishItems();
    return element;
}

Dock::AXUIElementRef Dock::item(const std::string& title) const {
    for (const Item& i : items_) {
        // Scans in addition order, so with duplicate titles the earliest remaining item wins; an
        // item without a title never matches.
        if (i.title == title) return i.element;
    }
    return nullptr;
}

void Dock::setStatusLabel(const AXUIElementRef& item, const StatusLabel& label) {
    static constexpr std::string_view name = "AXStatusLabel";
    // Each kind becomes an override value or a forced failure: text a string (even empty), notText
    // the number 3, absent kAXErrorAttributeUnsupported, cannotComplete kAXErrorCannotComplete.
    switch (label.kind) {
        case StatusLabel::Kind::text:
            accessibility_.overrideAttribute(item, name, cf::makeString(label.text));
            break;
        case StatusLabel::Kind::absent:
            accessibility_.failAttribute(item, name, ax::kAXErrorAttributeUnsupported);
            break;
        case StatusLabel::Kind::notText:
            accessibility_.overrideAttribute(item, name, cf::makeNumber(3));
            break;
        case StatusLabel::Kind::cannotComplete:
            accessibility_.failAttribute(item, name, ax::kAXErrorCannotComplete);
            break;
    }
}

void Dock::setBadge(const std::string& title, std::optional<std::string> text) {
    AXUIElementRef element = item(title);
    // An unknown title changes nothing.
    if (!element) return;
    setStatusLabel(element, text ? StatusLabel::of(std::move(*text)) : StatusLabel::absent());
}

void Dock::removeItem(const AXUIElementRef& item) {
    // Matches by element equality; a null item removes nothing from items_.
    std::erase_if(items_, [&](const Item& i) { return item && i.element->isEqual(*item); });
    accessibility_.removeElement(item);
    publishItems();
}

void Dock::setListShown(bool shown) {
    // The decoy always comes first; the list is appended only when shown.
    std::vector<cf::TypeRef> children{decoy_};
    if (shown) children.push_back(list_);
    accessibility_.overrideAttribute(ax::AXUIElementCreateApplication(pid_),
                                     ax::kAXChildrenAttribute, cf::makeArray(std::move(children)));
}

void Dock::publishItems() {
    std::vector<cf::TypeRef> children;
    // items_ order becomes the list's children order.
    for (const Item& i : items_) children.push_back(i.element);
    accessibility_.setElementAttribute(list_, ax::kAXChildrenAttribute,
                                       cf::makeArray(std::move(children)));
}

}  // namespace sim
