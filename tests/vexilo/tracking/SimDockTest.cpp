/*
 * Checks the simulated Dock through the accessibility API, the way a client reads it: the
 * application element's children, the list's items, and their title, subrole and badge attributes.
 * Each test builds items with addItem, setBadge or removeItem, then reads them back with
 * AXUIElementCopyAttributeValue, checking the error codes as well as the values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ax/AXConstants.h"
#include "platform/cf/Array.h"
#include "platform/cf/String.h"
#include "sim/dock/Dock.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;

class SimDockTest : public testsupport::DesktopFixture {
  protected:
    ax::AXError read(const ax::AXUIElementRef& element, std::string_view name, cf::TypeRef* value) {
        return ax::AXUIElementCopyAttributeValue(element, name, value);
    }
    // Returns the list's items in the order its children attribute gives them, which in these
    // tests follows addItem order.
    std::vector<ax::AXUIElementRef> listItems() {
        cf::TypeRef value;
        EXPECT_EQ(read(dock.list(), ax::kAXChildrenAttribute, &value), ax::kAXErrorSuccess);
        std::vector<ax::AXUIElementRef> out;
        for (const auto& v : cf::cast<cf::Array>(value)->values()) {
            out.push_back(cf::cast<ax::AXUIElement>(v));
        }
        return out;
    }

    sim::Dock dock{world, world.accessibility()};
};

TEST_F(SimDockTest, TheApplicationListsADecoyThenTheList) {
    cf::TypeRef value;
    ASSERT_EQ(read(ax::AXUIElementCreateApplication(dock.pid()), ax::kAXChildrenAttribute, &value),
              ax::kAXErrorSuccess);
    const auto& children = cf::cast<cf::Array>(value)->values();
    // There are two children: first an element whose role read fails with kAXErrorCannotComplete,
    // then the AXList. A reader that simply took children[0] would get the failing element.
    ASSERT_EQ(children.size(), 2u);
    auto decoy = cf::cast<ax::AXUIElement>(children[0]);
    EXPECT_EQ(read(decoy, ax::kAXRoleAttribute, &value), ax::kAXErrorCannotComplete);
    EXPECT_EQ(read(cf::cast<ax::AXUIElement>(children[1]), ax::kAXRoleAttribute, &value),
              ax::kAXErrorSuccess);
    EXPECT_EQ(cf::cast<cf::String>(value)->value(), "AXList");
}

TEST_F(SimDockTest, ItemsCarryTitleSubroleAndBadge) {
    dock.addItem("Mail");
    dock.addItem("Trash", "AXTrashDockItem");
    dock.setBadge("Mail", "3");
    const auto items = listItems();
    ASSERT_EQ(items.size(), 2u);
    cf::TypeRef value;
    ASSERT_EQ(read(items[0], "AXStatusLabel", &value), ax::kAXErrorSuccess);
    EXPECT_EQ(cf::cast<cf::String>(value)->value(), "3");
    // An item without a badge has no AXStatusLabel, so the read returns an error rather than an
    // empty string.
    EXPECT_NE(read(items[1], "AXStatusLabel", &value), ax::kAXErrorSuccess);
    ASSERT_EQ(read(items[1], ax::kAXSubroleAttribute, &value), ax::kAXErrorSuccess);
    EXPECT_EQ(cf::cast<cf::String>(value)->value(), "AXTrashDockItem");
}

TEST_F(SimDockTest, ARemovedItemLeavesTheListAndFailsItsReads) {
    auto mail = dock.addItem("Mail");
    dock.addItem("Notes");
    dock.removeItem(mail);
    EXPECT_EQ(listItems().size(), 1u);
    cf::TypeRef value;
    // The caller still holds the removed item's element, but it is no longer valid: reads fail
    // with kAXErrorInvalidUIElement, and lookup by title gives null.
    EXPECT_EQ(read(mail, ax::kAXTitleAttribute, &value), ax::kAXErrorInvalidUIElement);
    EXPECT_EQ(dock.item("Mail"), nullptr);
}

}  // namespace
