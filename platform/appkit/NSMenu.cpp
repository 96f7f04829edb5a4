/*
 * Implements menus that pop up as borderless panels showing a declarative view of their rows.
 * popUpAt builds the panel through makePanel, installs a local monitor and possibly a global one,
 * adds the menu to openMenus so it outlives its owners while open, and makes the panel key. close
 * undoes that, restores the previous key window, reports to an installed MenuBackend, calls
 * onClose and then sends the chosen item's action. tracking_ is the state these share: set when
 * popUpAt opens the menu, cleared by close. picture renders the same layout with no tracking, and
 * forRequest builds a menu from a request's titles.
 */
#include "platform/appkit/NSMenu.h"

#include <algorithm>
#include <utility>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/BackendSlot.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::appkit {

namespace ui = platform::ui;
using platform::cg::CGRect;

namespace {

// Set by installMenuBackend and read by installedMenuBackend; the menu reports opening and closing
// only when a backend is installed.
constinit cf::BackendSlot<MenuBackend> menuSlot;

constexpr std::string_view kTerminate = "terminate:";
constexpr double kRowHeight = 22;
constexpr double kSeparatorHeight = 11;
constexpr double kInset = 5;       // above the first row and below the last
constexpr double kSideInset = 14;  // before a title and after a key equivalent
constexpr double kMinWidth = 160;
constexpr double kCheckColumn = 16;  // before the titles, for the check marks
// Escape is recognised either by this key code or by the ESC character in the event's characters.
constexpr std::uint16_t kEscapeKeyCode = 53;

ui::Font menuFont() { return ui::Font::system(13); }

// The key equivalent as the menu shows it: the Command sign and the key, upper case.
std::string shownKey(const std::string& key) {
    std::string out = "\u2318";
    // Only ASCII lower-case letters change, so "q" is shown as "⌘Q"; other bytes, including
    // multi-byte UTF-8, pass through unchanged.
    for (char c : key) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

// The menus that are open: they stay alive while they track, whoever else lets go of them.
// Main thread only; dropped with the process context.
std::vector<std::shared_ptr<NSMenu>>& openMenus() {
    // Each process context gets its own list, created empty on first use.
    static constinit const runtime::ContextSlot<std::vector<std::shared_ptr<NSMenu>>> slot{
        [] { return std::make_shared<std::vector<std::shared_ptr<NSMenu>>>(); }};
    return slot.get();
}

// A borderless panel that may become key, as a menu's window does.
class MenuPanel final : public NSPanel {
  public:
    using NSPanel::NSPanel;
    // Answers true so the borderless menu panel can be made key in popUpAt.
    bool canBecomeKeyWindow() const override { return true; }
};

}  // namespace

// A selector with no perform function: sendAction handles it only by its name, through the
// untargeted path.
Selector terminateSelector() { return {std::string(kTerminate), {}}; }

// NSMenuItem

NSMenuItem::NSMenuItem(std::string title, std::optional<Selector> action, std::string keyEquivalent)
    : title_(std::move(title)),
      action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = std::make_shared<NSMenuItem>("", std::nullopt, "");
    item->separator_ = true;
    return item;
}

void NSMenuItem::setTarget(std::weak_ptr<const void> target) {
    // Records whether a live target was given, so an item whose target later dies answers false in
    // sendAction instead of falling back to the untargeted path.
    hasTarget_ = !target.expired();
    target_ = std::move(target);
}

// Answers whether an action ran: false with no action, a dead target, no perform function or an
// unknown untargeted name; true after perform or terminate.
bool NSMenuItem::sendAction() const {
    if (!action_) return false;
    if (hasTarget_) {
        // The method runs only while its object lives.
        const auto receiver = target_.lock();
        if (!receiver || !action_->perform) return false;
        action_->perform();
        return true;
    }
    // Up the responder chain: the application answers its own actions, nobody else's.
    if (action_->name == kTerminate) {
        NSApplication::shared().terminate();
        return true;
    }
    return false;
}

// NSMenu

struct NSMenu::Tracking {
    std::shared_ptr<NSWindow> panel;
    // Weak, so an open menu does not keep the window that was key before it alive.
    std::weak_ptr<NSWindow> previousKey;
    NSEventMonitor localMonitor;
    // Empty when the system refused the global monitor.
    std::optional<NSEventMonitor> globalMonitor;
};

NSMenu::NSMenu(std::string title) : title_(std::move(title)) {}

// A menu destroyed while open removes its monitors and hides its panel, but neither reports to the
// backend nor calls onClose.
NSMenu::~NSMenu() {
    if (!tracking_) return;
    NSEvent::removeMonitor(tracking_->localMonitor);
    if (tracking_->globalMonitor) NSEvent::removeMonitor(*tracking_->globalMonitor);
    tracking_->panel->orderOut();
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
    // A null item is dropped.
    if (item) items_.push_back(std::move(item));
}

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(std::string title,
                                                     std::optional<Selector> action,
                                                     std::string keyEquivalent) {
    auto item =
        std::make_shared<NSMenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
    items_.push_back(item);
    return item;
}

// Separators get a tag too, so a row's tag number is always its index in items_.
std::string NSMenu::rowTag(std::size_t index) { return "menu.row." + std::to_string(index); }

std::shared_ptr<NSWindow> NSMenu::window() const { return tracking_ ? tracking_->panel : nullptr; }

std::shared_ptr<NSWindow> NSMenu::makePanel(platform::cg::CGPoint topLeft) {
    const std::weak_ptr<NSMenu> weak = weak_from_this();
    const ui::Font font = menuFont();
    // A menu with an item that is on keeps a column for the check marks before the titles.
    const bool checks = std::any_of(items_.begin(), items_.end(), [](const auto& item) {
        return item->state() == NSControlStateValueOn;
    });
    const double checkColumn = checks ? kCheckColumn : 0;
    // Example: one title 50 wide and no key or checks gives max(160, 28 + 50) = 160. Three rows
    // and one separator give a height of 10 + 3·22 + 11 = 87.
    double width = kMinWidth;
    double height = 2 * kInset;
    for (const auto& item : items_) {
        const double key = item->keyEquivalent().empty()
                               ? 0
                               : 24 + ui::typeface::width(shownKey(item->keyEquivalent()), font);
        width = std::max(
            width, 2 * kSideInset + checkColumn + ui::typeface::width(item->title(), font) + key);
        height += item->isSeparatorItem() ? kSeparatorHeight : kRowHeight;
    }
    std::vector<ui::View> rows;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const NSMenuItem& item = *items_[i];
        if (item.isSeparatorItem()) {
            // A one-point line that stops kInset short of each edge, inside a row kSeparatorHeight
            // tall.
            rows.push_back(ui::color(ui::Paint::gray())
                               .opacity(0.4)
                               .frame(width - 2 * kInset, 1)
                               .frame(width, kSeparatorHeight)
                               .tag(rowTag(i)));
            continue;
        }
        std::vector<ui::View> cells;
        if (checks) {
            cells.push_back(item.state() == NSControlStateValueOn
                                ? ui::systemImage("checkmark")
                                      .font(ui::Font::system(10, ui::FontWeight::bold))
                                      .frame(kCheckColumn, kRowHeight, ui::alignment::leading)
                                : ui::fixedSpacer(kCheckColumn));
        }
        cells.push_back(ui::verbatim(item.title()).font(font).lineLimit(1).fixedSize());
        cells.push_back(ui::spacer());
        if (!item.keyEquivalent().empty()) {
            cells.push_back(
                ui::verbatim(shownKey(item.keyEquivalent())).font(font).lineLimit(1).fixedSize());
        }
        ui::View row =
            ui::hStack(0, ui::VerticalAlignment::center, std::move(cells))
                .padding(ui::EdgeInsets{0, kSideInset, 0, kSideInset})
                .frame(width, kRowHeight)
                .background(ui::color(ui::Paint::clear()))
                .foreground(item.isEnabled() ? ui::Paint::primary() : ui::Paint::secondary());
        // Only enabled rows react to taps. The closure holds the menu weakly, so the panel's view
        // tree does not keep the menu alive.
        if (item.isEnabled()) {
            row = row.onTapGesture([weak, i] {
                if (auto menu = weak.lock()) menu->close(i);
            });
        }
        rows.push_back(row.tag(rowTag(i)));
    }
    ui::View content = ui::vStack(0, ui::HorizontalAlignment::leading, std::move(rows))
                           .padding(ui::EdgeInsets{kInset, 0, kInset, 0})
                           .frame(width, height);

    // A menu stays on its screen: one that would pass the right edge moves left, one that
    // would pass the bottom moves up, and none starts above the top or left of the left edge.
    if (const auto screen = NSScreen::mainScreen()) {
        const CGRect f = screen->frame();
        // Screen coordinates have their origin at the bottom left. For a 1440×900 screen at the
        // origin, a width of 200 and x = 1350, x becomes min(1350, 1240) = 1240. With y = 50 and a
        // height of 87, y becomes 87, so the bottom sits at 0.
        topLeft.x = std::max(f.origin.x, std::min(topLeft.x, f.origin.x + f.size.width - width));
        topLeft.y = std::min(f.origin.y + f.size.height, std::max(topLeft.y, f.origin.y + height));
    }
    // The frame's origin is the bottom left, so the panel hangs down from topLeft by its height.
    auto panel = std::make_shared<MenuPanel>(
        CGRect{{topLeft.x, topLeft.y - height}, {width, height}}, NSWindowStyleMaskBorderless);
    panel->setLevel(NSPopUpMenuWindowLevel);
    // The menu's own appearance wins; without one it follows the system's colour scheme.
    const ui::ColorScheme scheme = appearance_.value_or(ui::systemAppearance().scheme);
    panel->setBackgroundColor(scheme == ui::ColorScheme::dark ? ui::RGBA{0.19, 0.19, 0.2, 1}
                                                              : ui::RGBA{0.96, 0.96, 0.96, 1});
    // A dark menu is set off from the dark content around it by a faint light edge.
    if (scheme == ui::ColorScheme::dark) {
        content = content.overlay(
            ui::Shape::rectangle().strokeBorder(ui::Paint::white().opacity(0.16), 1));
    }
    auto view = std::make_shared<NSHostingView>(std::move(content));
    view->host().setColorScheme(scheme);
    panel->setContentView(std::move(view));
    return panel;
}

platform::cf::ImageRef NSMenu::picture(double scale) {
    // A fresh panel at the origin, separate from any open one; no monitors are installed.
    const auto panel = makePanel({0, 0});
    return panel->renderContent(scale, nullptr);
}

std::shared_ptr<NSMenu> NSMenu::forRequest(platform::ui::MenuRequest request) {
    auto menu = std::make_shared<NSMenu>();
    for (std::size_t i = 0; i < request.titles.size(); ++i) {
        auto item = menu->addItemWithTitle(request.titles[i], std::nullopt, "");
        // Marks the item whose index equals request.checked; an empty or out-of-range value marks
        // none.
        if (request.checked == i) item->setState(NSControlStateValueOn);
    }
    menu->setOnClose(std::move(request.onClose));
    menu->setAppearance(request.scheme);
    return menu;
}

void NSMenu::popUpAt(platform::cg::CGPoint topLeft) {
    // A menu that is already open ignores a second pop-up.
    if (tracking_) return;
    const std::weak_ptr<NSMenu> weak = weak_from_this();
    auto tracking = std::make_shared<Tracking>();
    tracking->panel = makePanel(topLeft);
    tracking->previousKey = NSWindow::keyWindowOfApplication();

    // While open the menu takes the keys and every press: a press outside it, Escape or a key
    // equivalent ends the tracking.
    tracking->localMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskKeyDown | NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown,
        [weak](const NSEvent& event) -> std::optional<NSEvent> {
            auto menu = weak.lock();
            // An event reaching a menu that is gone or no longer tracking passes on untouched.
            if (!menu || !menu->tracking_) return event;
            if (event.type() != NSEventTypeKeyDown) {
                const CGRect frame = menu->tracking_->panel->frame();
                // Presses inside the panel pass on, so the rows' tap gestures receive them.
                if (platform::cg::CGRectContainsPoint(frame, event.locationInWindow())) {
                    return event;
                }
                menu->close(std::nullopt);
                return std::nullopt;
            }
            if (event.keyCode() == kEscapeKeyCode || event.characters() == "\x1b") {
                menu->close(std::nullopt);
                return std::nullopt;
            }
            // The characters must equal the key equivalent exactly, so "q" matches but "Q" does
            // not. Only the first enabled match closes the menu, and every key-down is consumed
            // whether or not it matched.
            if (event.modifierFlags() & NSEventModifierFlagCommand) {
                for (std::size_t i = 0; i < menu->items_.size(); ++i) {
                    const NSMenuItem& item = *menu->items_[i];
                    if (item.isEnabled() && !item.keyEquivalent().empty() &&
                        item.keyEquivalent() == event.characters()) {
                        menu->close(i);
                        break;
                    }
                }
            }
            return std::nullopt;
        });
    // Any press in another application closes the menu. The system may refuse this monitor,
    // leaving only the local one.
    tracking->globalMonitor = NSEvent::addGlobalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown, [weak](const NSEvent&) {
            if (auto menu = weak.lock()) menu->close(std::nullopt);
        });
    tracking_ = tracking;
    // The list's strong reference keeps the menu alive while it tracks, even after its owner lets
    // go; close removes it.
    openMenus().push_back(shared_from_this());
    tracking->panel->makeKeyAndOrderFront();

    if (const auto backend = installedMenuBackend()) {
        std::vector<std::string> titles;
        for (const auto& item : items_)
            titles.push_back(item->isSeparatorItem() ? "-" : item->title());
        backend->menuOpened(tracking->panel->windowNumber(), titles);
    }
}

void NSMenu::cancelTracking() { close(std::nullopt); }

void NSMenu::close(std::optional<std::size_t> chosen) {
    // Clearing tracking_ first makes a close reached again during this one, for instance from
    // onClose or an action, return at once.
    auto tracking = std::exchange(tracking_, nullptr);
    if (!tracking) return;
    // Keeps the menu alive until its action has run, then lets go of it.
    auto self = shared_from_this();
    std::erase(openMenus(), self);
    NSEvent::removeMonitor(tracking->localMonitor);
    if (tracking->globalMonitor) NSEvent::removeMonitor(*tracking->globalMonitor);
    tracking->panel->orderOut();
    // Key focus goes back only to a previous key window that still exists and is visible.
    if (auto previous = tracking->previousKey.lock(); previous && previous->isVisible()) {
        previous->makeKeyWindow();
    }
    // An index out of range throws std::out_of_range here, after the panel has already been
    // hidden.
    const std::shared_ptr<NSMenuItem> item = chosen ? items_.at(*chosen) : nullptr;
    if (const auto backend = installedMenuBackend()) {
        backend->menuClosed(item ? std::optional<std::string>(item->title()) : std::nullopt);
    }
    // onClose runs before the chosen item's action is sent.
    if (onClose_) onClose_(chosen);
    if (item) item->sendAction();
}

void installMenuBackend(std::shared_ptr<MenuBackend> backend) {
    menuSlot.install(std::move(backend));
}

std::shared_ptr<MenuBackend> installedMenuBackend() { return menuSlot.installed(); }

}  // namespace platform::appkit
