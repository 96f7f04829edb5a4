/*
 * Places status items as borderless, non-activating panels at the status window level along the
 * top edge of the main screen. They run right to left in creation order, starting left of a
 * reserved strip for the system's items. Each item rebuilds its hosted view from its button's
 * image, title and highlight, and re-lays out the whole bar when its width changes. A click on
 * that view goes to the button, which either opens the attached menu under the item or runs the
 * action. Removal closes any open menu, hides the window and re-lays out the remaining items.
 */
#include "platform/appkit/NSStatusBar.h"

#include <algorithm>
#include <utility>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::appkit {

namespace ui = platform::ui;
using platform::cg::CGRect;

namespace {

constexpr double kThickness = 24;          // the menu bar's height
constexpr double kSystemItemsWidth = 110;  // the clock and the system's items at the right
constexpr double kImageSize = 16;
constexpr double kPadding = 8;

ui::Font itemFont() { return ui::Font::system(13); }

}  // namespace

// NSStatusBarButton

void NSStatusBarButton::setImage(std::shared_ptr<NSImage> image) {
    image_ = std::move(image);
    item_.redraw();
}

void NSStatusBarButton::setTitle(std::string title) {
    title_ = std::move(title);
    item_.redraw();
}

void NSStatusBarButton::performClick() {
    // A removed item ignores clicks, even though its button object still lives inside it.
    if (item_.removed_) return;
    if (item_.menu_) {
        item_.openMenu();
        return;
    }
    // The action runs only while the target lives. With no target set, the weak pointer locks to
    // null and nothing runs; there is no responder chain here.
    if (action_ && action_->perform && target_.lock()) action_->perform();
}

// NSStatusItem

NSStatusItem::NSStatusItem(Token, double length) : length_(length), button_(*this) {}

NSStatusItem::~NSStatusItem() = default;

// Examples: a square item is 24 wide, and length 50 is 50. A variable item with an image and a
// 30-wide title is 16 + 4 + 30 + 2×8 = 66. One with only a 5-wide title gets 21, raised to the
// minimum of 24.
double NSStatusItem::width() const {
    if (length_ == NSSquareStatusItemLength) return kThickness;
    if (length_ >= 0) return length_;
    double content = 0;
    if (button_.image()) content = kImageSize;
    if (!button_.title().empty()) {
        content += (content > 0 ? 4 : 0) + ui::typeface::width(button_.title(), itemFont());
    }
    return std::max(kThickness, content + 2 * kPadding);
}

void NSStatusItem::redraw() {
    // Nothing is drawn once the item is removed and its window dropped.
    if (!window_) return;
    std::vector<ui::View> cells;
    if (const auto& image = button_.image(); image && image->cgImage()) {
        // Scaled into its place: an image keeps to the item whatever its bitmap's size.
        cells.push_back(ui::image(image->cgImage()).resizable().frame(kImageSize, kImageSize));
    }
    if (!button_.title().empty()) {
        cells.push_back(ui::verbatim(button_.title()).font(itemFont()));
    }
    // The pressed look is black at 15% opacity; otherwise the background is clear.
    const bool open = highlighted_;
    ui::View content =
        ui::hStack(4, ui::VerticalAlignment::center, std::move(cells))
            .frame(width(), kThickness)
            .background(
                ui::color(open ? ui::Paint::black() : ui::Paint::clear()).opacity(open ? 0.15 : 1))
            .onTapGesture([this] { button_.performClick(); })
            .tag("statusItem.button");
    window_->setContentView(std::make_shared<NSHostingView>(std::move(content)));
    // A change of title or image can change the width. The window's current frame holds the old
    // width, so a mismatch re-places every item, because the items left of this one must shift.
    if (window_->frame().size.width != width()) NSStatusBar::systemStatusBar().layOut();
}

void NSStatusItem::openMenu() {
    const auto menu = menu_;
    // Callers reach this only with a menu attached. An already open menu is left alone rather than
    // opened again.
    if (!window_ || menu->isOpen()) return;
    const CGRect frame = window_->frame();
    // The item shows itself pressed while its menu is open.
    menu->setOnClose([weakItem = weak_from_this(),
                      weakMenu = std::weak_ptr<NSMenu>(menu)](std::optional<std::size_t>) {
        if (const auto item = weakItem.lock()) {
            item->highlighted_ = false;
            item->redraw();
        }
    });
    // The window's origin is its bottom-left corner, so the menu's top-left corner sits there and
    // the menu hangs below the item.
    menu->popUpAt({frame.origin.x, frame.origin.y});
    highlighted_ = true;
    redraw();
}

// NSStatusBar

NSStatusBar& NSStatusBar::systemStatusBar() {
    // The bar lives in a runtime context slot whose factory uses the private constructor.
    static constinit const runtime::ContextSlot<NSStatusBar> slot{
        [] { return std::shared_ptr<NSStatusBar>(new NSStatusBar); }};
    return slot.get();
}

double NSStatusBar::thickness() const { return kThickness; }

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(double length) {
    auto item = std::make_shared<NSStatusItem>(NSStatusItem::Token{}, length);
    // The panel starts at the origin and gets its real place from layOut below.
    item->window_ = std::make_shared<NSPanel>(
        CGRect{{0, 0}, {item->width(), kThickness}},
        NSWindowStyleMaskBorderless | NSWindowStyleMaskNonactivatingPanel);
    item->window_->setLevel(NSStatusWindowLevel);
    item->window_->setOpaque(false);
    item->window_->setBackgroundColor({0, 0, 0, 0});
    item->window_->setHasShadow(false);
    item->window_->setCollectionBehavior(NSWindowCollectionBehaviorCanJoinAllSpaces |
                                         NSWindowCollectionBehaviorStationary);
    items_.push_back(item);
    // Content is drawn before the item is placed. The window is ordered front last, so it appears
    // already in position.
    item->redraw();
    layOut();
    item->window_->orderFront();
    return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    // The menu is cancelled while the window still exists, so its close handler can redraw the
    // item unpressed.
    if (item->menu_ && item->menu_->isOpen()) item->menu_->cancelTracking();
    item->removed_ = true;
    item->window_->orderOut();
    item->window_ = nullptr;
    items_.erase(it);
    layOut();
}

// Example: a main screen of 1440×900 at the origin gives a start of 1330 and y = 876. A first item
// 24 wide goes to x = 1306, and a second item 66 wide to x = 1240.
void NSStatusBar::layOut() {
    const auto screen = NSScreen::mainScreen();
    const CGRect bar = screen ? screen->frame() : CGRect{};
    double right = bar.origin.x + bar.size.width - kSystemItemsWidth;
    const double y = bar.origin.y + bar.size.height - kThickness;
    for (const auto& item : items_) {
        const double w = item->width();
        right -= w;
        item->window_->setFrame({{right, y}, {w, kThickness}});
    }
}

}  // namespace platform::appkit
