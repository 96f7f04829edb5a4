// A person at the simulated machine, for tests and the demo: rests the pointer on a view, clicks,
// swipes over a view on the trackpad, types and presses keys. Every action goes through the
// input dispatcher (Input.h) as the machine's own events, and takes its time on the
// deterministic runtime's virtual clock, which it runs until idle after each step. Views are
// found by their tag in one of the application's own windows (by window number).
//
// Not simulated: the pointer's path between two points (it jumps), and the time a person takes
// between the steps of a click or a swipe other than the steps' own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/NSEvent.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"

namespace platform::runtime {
class DeterministicRuntime;
}

namespace sim {

class World;

enum class SwipeDirection { up, down };

class Person {
  public:
    using Duration = std::chrono::nanoseconds;

    Person(World& world, platform::runtime::DeterministicRuntime& runtime);
    // A person whose time passes through `wait`: a zero duration runs what is due now, a longer
    // one lets that much time pass (a script's host, or a runtime of the caller's own).
    Person(World& world, std::function<void(Duration)> wait);

    // A point of own window `window`'s content view (its coordinates: origin at the content's
    // top left, below a title bar) in global points; nothing when the window is not there.
    std::optional<platform::cg::CGPoint> globalPoint(platform::cg::CGWindowID window,
                                                     platform::cg::CGPoint inContent) const;
    // The centre of the view tagged `tag` in own window `window`, in global points; nothing when
    // the window or the view is not there.
    std::optional<platform::cg::CGPoint> centreOf(platform::cg::CGWindowID window,
                                                  std::string_view tag) const;
    // Moves the pointer onto the centre of that view and leaves it there for `duration`; answers
    // false (and moves nothing) when there is no such view.
    bool rest(platform::cg::CGWindowID window, std::string_view tag, Duration duration);
    // Moves the pointer to `point` (global points) and leaves it there for `duration`.
    void rest(platform::cg::CGPoint point, Duration duration);
    // Moves onto the view, then presses and releases the left button.
    bool click(platform::cg::CGWindowID window, std::string_view tag);
    // Presses and releases the left button where the pointer is.
    void click();
    // Clicks the row titled `title` of the application's open menu; false (and nothing moves)
    // when no menu is open or it has no such row.
    bool chooseMenuItem(std::string_view title);
    // Moves onto the close button of own window `window` and clicks it; false (and nothing
    // moves) when the window is not there or has no close button.
    bool pressCloseButton(platform::cg::CGWindowID window);
    // A two-finger swipe on the trackpad over the view: began, four changes of `distance` / 4
    // points each (negative deltas move the content up), ended; 16 ms apart.
    bool swipe(platform::cg::CGWindowID window, std::string_view tag, SwipeDirection direction,
               double distance = 120);
    // The same swipe with the pointer moved to `point` (global points) first.
    void swipe(platform::cg::CGPoint point, SwipeDirection direction, double distance = 120);
    // Types `text`, one key down and up per character (UTF-8), with no key code.
    void type(std::string_view text);
    // Presses and releases one key: Return, Tab and Escape type their characters.
    void press(std::uint16_t keyCode, platform::appkit::NSEventModifierFlags modifiers = 0);
    // Presses and releases the key `keyCode` that types `characters` with these modifiers held
    // (Command and "q" choose a menu's row with that key equivalent).
    void press(std::string_view characters, std::uint16_t keyCode,
               platform::appkit::NSEventModifierFlags modifiers);

  private:
    void settle();

    World& world_;
    std::function<void(Duration)> wait_;
};

}  // namespace sim
