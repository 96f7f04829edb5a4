// A view controller that hosts a declarative view tree in an NSHostingView. Its sizing options
// say which of the root view's sizes it hands to the window it is the content of: with the
// intrinsic content size, a window that takes it as content view controller is sized to the
// view's fitting size; with the empty set it never sizes the window, which then keeps the size
// its owner gives it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/appkit/NSHostingView.h"
#include "platform/ui/View.h"

namespace platform::appkit {

// An option set of the sizes a hosting controller gives its window.
using NSHostingSizingOptions = std::uint32_t;
inline constexpr NSHostingSizingOptions NSHostingSizingOptionsNone = 0;
inline constexpr NSHostingSizingOptions NSHostingSizingOptionsMinSize = 1 << 0;
inline constexpr NSHostingSizingOptions NSHostingSizingOptionsIntrinsicContentSize = 1 << 1;
inline constexpr NSHostingSizingOptions NSHostingSizingOptionsMaxSize = 1 << 2;

class NSHostingController {
  public:
    // A controller whose view hosts `rootView`; by default it sizes its window to the view's
    // intrinsic content size, as the platform's does.
    explicit NSHostingController(platform::ui::View rootView)
        : view_(std::make_shared<NSHostingView>(std::move(rootView))) {}

    // The hosting view; the same view for the controller's life.
    const std::shared_ptr<NSHostingView>& view() const { return view_; }
    // Hands a new root to the same view: the state of views whose identity stays is kept.
    void setRootView(platform::ui::View rootView) { view_->setRootView(std::move(rootView)); }

    NSHostingSizingOptions sizingOptions() const { return sizingOptions_; }
    void setSizingOptions(NSHostingSizingOptions options) { sizingOptions_ = options; }

  private:
    std::shared_ptr<NSHostingView> view_;
    NSHostingSizingOptions sizingOptions_ = NSHostingSizingOptionsIntrinsicContentSize;
};

}  // namespace platform::appkit
