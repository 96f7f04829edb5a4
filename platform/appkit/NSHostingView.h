// A view that hosts a declarative view tree: a ViewHost with the frame the view has in its
// window. Windows take one as their content view; its fitting size is the tree's ideal size. A
// layer-backed view draws its layer's background colour under the tree. Main thread only.
#pragma once

#include "platform/cg/CGGeometry.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ViewHost.h"

namespace platform::appkit {

class NSHostingView {
  public:
    explicit NSHostingView(platform::ui::View rootView) : host_(std::move(rootView)) {}

    void setRootView(platform::ui::View rootView) { host_.setRoot(std::move(rootView)); }
    platform::cg::CGRect frame() const { return host_.frame(); }
    void setFrame(platform::cg::CGRect frame) { host_.setFrame(frame); }
    // The root view's ideal size, proposed nothing.
    platform::cg::CGSize fittingSize() { return host_.fittingSize(); }
    platform::ui::ViewHost& host() { return host_; }

    // Layer backing, and the colour of the layer's background (clear at first).
    bool wantsLayer() const { return wantsLayer_; }
    void setWantsLayer(bool wants) { wantsLayer_ = wants; }
    platform::ui::RGBA layerBackgroundColor() const { return layerBackground_; }
    void setLayerBackgroundColor(platform::ui::RGBA colour) { layerBackground_ = colour; }

  private:
    platform::ui::ViewHost host_;
    bool wantsLayer_ = false;
    platform::ui::RGBA layerBackground_{0, 0, 0, 0};
};

}  // namespace platform::appkit
