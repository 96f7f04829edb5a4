// A view shown in a key window of the application on the simulated desktop, for application
// tests whose moves, clicks, scrolls and keys go through the machine's input dispatcher as a
// person's would (the hit test, the local monitors, then the window's views). Points are the
// view's own (origin at its top left) unless a name says global.
#pragma once

#include <memory>
#include <string_view>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cg/CGGeometry.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "sim/World.h"
#include "sim/input/Person.h"

namespace testsupport {

class WindowedView {
  public:
    // The view in a window of `size` whose top left lies at `origin` (global points), at the
    // floating level, over the other applications' windows wherever they are.
    WindowedView(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                 platform::ui::View view, platform::cg::CGSize size,
                 platform::cg::CGPoint origin = {100, 100},
                 platform::appkit::NSWindowLevel level = platform::appkit::NSFloatingWindowLevel)
        : world_(world), runtime_(runtime), origin_(origin), person_(world, runtime) {
        const auto displays = world.displays().all();
        const double height = displays.empty() ? 0 : displays.front().frame.size.height;
        window_ = std::make_shared<platform::appkit::NSWindow>(
            platform::cg::CGRect{{origin.x, height - origin.y - size.height}, size},
            platform::appkit::NSWindowStyleMaskTitled);
        window_->setLevel(level);
        window_->setContentView(std::make_shared<platform::appkit::NSHostingView>(std::move(view)));
        window_->makeKeyAndOrderFront();
        host().rebuildIfNeeded();
    }

    platform::ui::ViewHost& host() { return window_->contentView()->host(); }
    const std::shared_ptr<platform::appkit::NSWindow>& window() const { return window_; }
    platform::cg::CGWindowID number() const {
        return static_cast<platform::cg::CGWindowID>(window_->windowNumber());
    }
    platform::cg::CGPoint global(platform::cg::CGPoint local) const {
        return {origin_.x + local.x, origin_.y + local.y};
    }
    sim::Person& person() { return person_; }

    // Runs what is due now and rebuilds the views.
    void settle() {
        runtime_.runUntilIdle();
        host().rebuildIfNeeded();
    }
    void moveTo(platform::cg::CGPoint local) {
        world_.input().movePointer(global(local));
        settle();
    }
    // Moves the pointer off the window, above and left of it.
    void moveAway() {
        world_.input().movePointer({origin_.x - 50, origin_.y - 50});
        settle();
    }
    void pointerDown(platform::cg::CGPoint local) {
        world_.input().setPointer(global(local));
        world_.input().mouseDown();
        settle();
    }
    void pointerUp(platform::cg::CGPoint local) {
        world_.input().setPointer(global(local));
        world_.input().mouseUp();
        settle();
    }
    void click(platform::cg::CGPoint local) {
        moveTo(local);
        world_.input().mouseDown();
        world_.input().mouseUp();
        settle();
    }
    void scroll(platform::cg::CGPoint local, const sim::ScrollInput& scroll) {
        world_.input().setPointer(global(local));
        world_.input().scrollWheel(scroll);
        settle();
    }
    void key(const sim::KeyInput& key) {
        world_.input().keyDown(key);
        world_.input().keyUp(key);
        settle();
    }

  private:
    sim::World& world_;
    platform::runtime::DeterministicRuntime& runtime_;
    platform::cg::CGPoint origin_;
    sim::Person person_;
    std::shared_ptr<platform::appkit::NSWindow> window_;
};

}  // namespace testsupport
