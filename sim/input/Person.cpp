#include "sim/input/Person.h"

#include <memory>
#include <utility>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/SimOwnWindows.h"
#include "sim/World.h"

namespace sim {

namespace appkit = platform::appkit;
using platform::cg::CGPoint;
using namespace std::chrono_literals;

Person::Person(World& world, platform::runtime::DeterministicRuntime& runtime)
    : Person(world, [&runtime](Duration d) {
          runtime.runUntilIdle();
          if (d > Duration::zero()) runtime.advance(d);
      }) {}

Person::Person(World& world, std::function<void(Duration)> wait)
    : world_(world), wait_(std::move(wait)) {}

void Person::settle() { wait_(Duration::zero()); }

std::optional<CGPoint> Person::centreOf(platform::cg::CGWindowID window,
                                        std::string_view tag) const {
    const auto own = world_.ownWindows();
    if (!own) return std::nullopt;
    const auto found = own->window(window);
    if (!found) return std::nullopt;
    const auto content = std::dynamic_pointer_cast<appkit::NSWindow>(found->content.lock());
    if (!content || !content->contentView()) return std::nullopt;
    const auto view =
        platform::ui::Inspector(content->contentView()->host()).find(std::string(tag));
    if (!view) return std::nullopt;
    const auto global = own->globalFrame(found->state);
    const auto f = view->frame();
    return CGPoint{global.origin.x + f.origin.x + f.size.width / 2,
                   global.origin.y + f.origin.y + f.size.height / 2};
}

bool Person::rest(platform::cg::CGWindowID window, std::string_view tag, Duration duration) {
    const auto at = centreOf(window, tag);
    if (!at) return false;
    rest(*at, duration);
    return true;
}

void Person::rest(CGPoint point, Duration duration) {
    world_.input().movePointer(point);
    settle();
    if (duration > Duration::zero()) wait_(duration);
}

bool Person::click(platform::cg::CGWindowID window, std::string_view tag) {
    if (!rest(window, tag, 0s)) return false;
    click();
    return true;
}

bool Person::pressCloseButton(platform::cg::CGWindowID window) {
    const auto own = world_.ownWindows();
    const auto found = own ? own->window(window) : std::nullopt;
    if (!found) return false;
    const auto content = std::dynamic_pointer_cast<appkit::NSWindow>(found->content.lock());
    const auto button = content ? content->closeButtonFrame() : std::nullopt;
    if (!button) return false;
    const auto global = own->globalFrame(found->state);
    rest(CGPoint{global.origin.x + button->origin.x + button->size.width / 2,
                 global.origin.y + button->origin.y + button->size.height / 2},
         Duration::zero());
    click();
    return true;
}

void Person::click() {
    world_.input().mouseDown();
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
