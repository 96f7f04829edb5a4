/*
 * Keeps a per-thread chain of open animation groups, so that currentContext answers the innermost
 * one, and counts each group's running animations. A group's completion fires only once its change
 * block has returned and every animation it started has ended. The completion is posted to the
 * main queue when a runtime is installed, and runs inline otherwise.
 */
#include "platform/appkit/NSAnimationContext.h"

#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"

namespace platform::appkit {

namespace {
// The pointer heads a chain linked through each context's outer_, so a nested runAnimationGroup
// puts back the enclosing context when it returns.
NSAnimationContext*& innermost() {
    thread_local NSAnimationContext* context = nullptr;
    return context;
}
}  // namespace

void detail::AnimationGroup::animationEnded() {
    --running;
    finishIfDone();
}

void detail::AnimationGroup::finishIfDone() {
    // changesDone keeps a group from finishing while its block is still starting animations, since
    // running can drop to 0 between two starts.
    if (!changesDone || running > 0 || !completion) return;
    // Taking the completion out before calling it makes it run at most once, even if another
    // animation ends later.
    auto done = std::move(completion);
    completion = nullptr;
    if (platform::runtime::installedRuntime()) {
        platform::runtime::mainQueue().async(std::move(done));
    } else {
        done();
    }
}

void NSAnimationContext::runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                           std::function<void()> completion) {
    NSAnimationContext context;
    context.group_ = std::make_shared<detail::AnimationGroup>();
    context.group_->completion = std::move(completion);
    context.outer_ = innermost();
    innermost() = &context;
    changes(context);
    innermost() = context.outer_;
    context.group_->changesDone = true;
    context.group_->finishIfDone();
}

NSAnimationContext* NSAnimationContext::currentContext() { return innermost(); }

std::optional<platform::observation::Animation> NSAnimationContext::animation() const {
    using platform::observation::Animation;
    // Written as a negation so that a NaN duration also yields no animation, like 0 or a negative
    // one.
    if (!(duration_ > 0)) return std::nullopt;
    switch (timing_) {
        case NSAnimationTimingFunction::linear:
            return Animation::linear(duration_);
        case NSAnimationTimingFunction::easeIn:
            return Animation::easeIn(duration_);
        case NSAnimationTimingFunction::easeOut:
            return Animation::easeOut(duration_);
        case NSAnimationTimingFunction::easeInEaseOut:
        // defaultTiming animates the same as easeInEaseOut.
        case NSAnimationTimingFunction::defaultTiming:
            return Animation::easeInOut(duration_);
    }
    return std::nullopt;
}

}  // namespace platform::appkit
