// Animation groups for windows: `runAnimationGroup(changes, completion)` runs `changes` with a
// context whose duration and timing function the block sets; changes made through a window's
// `animator()` inside it animate with them, and `completion` runs on the main queue once every
// animation of the group has ended.
//
// The rule for an animation superseded by another: a new change of the same property of the
// same window (animated or not) stops the running animation at the value it has reached at that
// moment; the new animation starts from there. The stopped animation counts as ended for its
// group, so that group's completion runs once its other animations have ended (at once when it
// had no other). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/observation/Animation.h"

namespace platform::appkit {

namespace detail {
struct AnimationGroup;
}

enum class NSAnimationTimingFunction { linear, easeIn, easeOut, easeInEaseOut, defaultTiming };

class NSAnimationContext {
  public:
    // Runs a group; see the header comment.
    static void runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                  std::function<void()> completion = {});
    // The innermost group's context on this thread, or null outside any.
    static NSAnimationContext* currentContext();

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    NSAnimationTimingFunction timingFunction() const { return timing_; }
    void setTimingFunction(NSAnimationTimingFunction timing) { timing_ = timing; }

    // For animators: the animation changes made now get, none when the duration is 0.
    std::optional<platform::observation::Animation> animation() const;
    std::shared_ptr<detail::AnimationGroup> group() const { return group_; }

  private:
    double duration_ = 0.25;
    NSAnimationTimingFunction timing_ = NSAnimationTimingFunction::defaultTiming;
    std::shared_ptr<detail::AnimationGroup> group_;
    NSAnimationContext* outer_ = nullptr;
};

namespace detail {
// One group's book of running animations. An animation holds a reference to its group and
// calls `animationEnded` once.
struct AnimationGroup {
    int running = 0;
    bool changesDone = false;
    std::function<void()> completion;
    void animationStarted() { ++running; }
    void animationEnded();
    void finishIfDone();
};
}  // namespace detail

}  // namespace platform::appkit
