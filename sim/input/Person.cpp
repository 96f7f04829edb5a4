/*
 * Drives the simulated machine as a person would. Each action finds its target through the window
 * server's own-window list and the window's content views, then sends pointer moves, buttons,
 * scrolls and keys through the World's input. After each event it calls settle so that what was
 * queued runs before the next step. Time passes only through wait_, and the runtime constructor
 * makes wait_ drain the deterministic runtime and then advance its clock.
 */
#include "sim/input/Person.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/World.h"
#include "sim/menus/Menus.h"

namespace sim {

namespace appkit = platform::appkit;
using platform::cg::CGPoint;
using namespace std::chrono_literals;

// The lambda holds the runtime by reference, so the runtime must outlive this Person. A zero
// duration only drains what is due; a positive one also moves the virtual clock.
Person::Person(World& world, platform::runtime::DeterministicRuntime& runtime)
    : Person(world, [&runtime](Duration d) {
          runtime.runUntilIdle();
          if (d > Duration::zero()) runtime.advance(d);
      }) {}

Person::Person(World& world, std::function<void(Duration)> wait)
    : world_(world), wait_(std::move(wait)) {}

void Person::settle() { wait_(Duration::zero()); }

namespace {

// Own window `window` as the server lists it and the window behind it.
struct PersonWindow {
    platform::cg::CGRect global;  // its frame, global points
    std::shared_ptr<appkit::NSWindow> content;
};

// Empty when the server has no own-window list, when the number is not in that list, or when the
// content is gone or is not an NSWindow. The frame is the server's global one, taken from the
// window's state.
std::optional<PersonWindow> personWindow(const World& world, platform::cg::CGWindowID window) {
    const auto own = world.windowServer().ownWindows();
    const auto found = own ? own->window(window) : std::nullopt;
    if (!found) return std::nullopt;
    auto content = std::dynamic_pointer_cast<appkit::NSWindow>(found->content.lock());
    if (!content) return std::nullopt;
    return PersonWindow{own->globalFrame(found->state), std::move(content)};
}

}  // namespace

std::optional<CGPoint> Person::globalPoint(platform::cg::CGWindowID window,
                                           CGPoint inContent) const {
    const auto found = personWindow(world_, window);
    if (!found) return std::nullopt;
    // The content lies at the bottom of the frame, under the title bar if there is one.
    const auto frame = found->content->frame();
    // top is the title bar's height. For example, a frame 300 high over a content 272 high gives
    // 28, so content point (10, 5) of a window at global (100, 200) becomes (110, 233).
    const double top =
        frame.size.height - found->content->contentRectForFrameRect(frame).size.height;
    return CGPoint{found->global.origin.x + inContent.x, found->global.origin.y + top + inContent.y};
}

std::optional<CGPoint> Person::centreOf(platform::cg::CGWindowID window,
                                        std::string_view tag) const {
    const auto found = personWindow(world_, window);
    if (!found || !found->content->contentView()) return std::nullopt;
    // The view is found by its tag in the content view's host, and its frame is taken as content
    // coordinates. For example, a frame at (20, 40) sized 100 by 30 has its centre at (70, 55).
    const auto view =
        platform::ui::Inspector(found->content->contentView()->host()).find(std::string(tag));
    if (!view) return std::nullopt;
    const auto f = view->frame();
    return globalPoint(window, {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
}

bool Person::rest(platform::cg::CGWindowID window, std::string_view tag, Duration duration) {
    const auto at = centreOf(window, tag);
    if (!at) return false;
    rest(*at, duration);
    return true;
}

void Person::rest(CGPoint point, Duration duration) {
    world_.input().movePointer(point);
    // Settling before the wait delivers the mouse-moved event first, so hover reacts before the
    // rest's time passes.
    settle();
    if (duration > Duration::zero()) wait_(duration);
}

bool Person::click(platform::cg::CGWindowID window, std::string_view tag) {
    if (!rest(window, tag, 0s)) return false;
    click();
    return true;
}

bool Person::chooseMenuItem(std::string_view title) {
    const auto open = world_.menus().openMenu();
    if (!open) return false;
    // The first row equal to the title wins, and its index picks the row's tag in the menu's
    // window.
    const auto row = std::find(open->rows.begin(), open->rows.end(), title);
    if (row == open->rows.end()) return false;
    return click(open->window,
                 appkit::NSMenu::rowTag(static_cast<std::size_t>(row - open->rows.begin())));
}

bool Person::pressCloseButton(platform::cg::CGWindowID window) {
    const auto found = personWindow(world_, window);
    const auto button = found ? found->content->closeButtonFrame() : std::nullopt;
    if (!button) return false;
    // The button's frame is added to the window's global origin with no title-bar offset, unlike
    // globalPoint, so it is taken relative to the whole frame.
    rest(CGPoint{found->global.origin.x + button->origin.x + button->size.width / 2,
                 found->global.origin.y + button->origin.y + button->size.height / 2},
         Duration::zero());
    click();
    return true;
}

void Person::click() {
    world_.input().mouseDown();
    // Settling between the press and the release delivers the mouse-down before the mouse-up is
    // posted; no virtual time passes.
    settle();
    world_.input().mouseUp();
    settle();
}

bool Person::swipe(platform::cg::CGWindowID window, std::string_view tag, SwipeDirection direction,
                   double distance) {
    const auto at = centreOf(window, tag);
    if (!at) return false;
    swipe(*at, direction, distance);
    return true;
}

void Person::swipe(CGPoint point, SwipeDirection direction, double distance) {
    rest(point, 0s);
    // Up gives negative deltas. A distance of 120 makes four changes of 30 (down) or -30 (up), and
    // began and ended carry 0. Six events 16 ms apart make the swipe take 96 ms.
    const double step = (direction == SwipeDirection::up ? -distance : distance) / 4;
    auto scroll = [this](double delta, appkit::NSEventPhase phase) {
        world_.input().scrollWheel(
            {.deltaY = delta, .phase = phase, .hasPreciseScrollingDeltas = true});
        settle();
        wait_(16ms);
    };
    scroll(0, appkit::NSEventPhaseBegan);
    for (int i = 0; i < 4; ++i) scroll(step, appkit::NSEventPhaseChanged);
    scroll(0, appkit::NSEventPhaseEnded);
}

void Person::type(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // One UTF-8 sequence: its lead byte says how long it is.
        const auto lead = static_cast<unsigned char>(text[i]);
        // UTF-8 lead bytes: under 0x80 is one byte, under 0xE0 two (e.g. 0xC3), under 0xF0 three,
        // otherwise four. substr clamps a sequence cut short at the end, and i then passes
        // text.size(), which ends the loop.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character(text.substr(i, length));
        world_.input().keyDown({character, 0, 0});
        world_.input().keyUp({character, 0, 0});
        settle();
        i += length;
    }
}

void Person::press(std::uint16_t keyCode, appkit::NSEventModifierFlags modifiers) {
    namespace keycode = platform::ui::keycode;
    // Any other key types no characters.
    const std::string characters = keyCode == keycode::returnKey ? "\r"
                                   : keyCode == keycode::tab     ? "\t"
                                   : keyCode == keycode::escape  ? "\x1b"
                                                                 : "";
    press(characters, keyCode, modifiers);
}

void Person::press(std::string_view characters, std::uint16_t keyCode,
                   appkit::NSEventModifierFlags modifiers) {
    const std::string typed(characters);
    world_.input().keyDown({typed, keyCode, modifiers});
    world_.input().keyUp({typed, keyCode, modifiers});
    settle();
}

}  // namespace sim
