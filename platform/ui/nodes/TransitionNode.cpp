// A transition: how the view enters and leaves when it is inserted or removed in an animated
// change. Inserted, it fades in from transparent or grows from nothing along the animation in
// force; removed, the host keeps it while it fades out or shrinks (ViewHost.cpp).
#include <cairo.h>

#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// A node that presents its children with an opacity and a scale taken from per-element tracks, and
// draws them scaled about the frame's centre.
class TransitionNode final : public Node {
  public:
    Transition transition;

    std::string kind(const Element&) const override { return "transition"; }
    std::optional<Transition> transitionKind() const override { return transition; }
    // Reports that this node presents both opacity and scale, whatever the transition's kind.
    void inspect(detail::Inspection& i, const Element&) const override {
        i.transition = transition;
        i.presentsOpacity = true;
        i.presentsScale = true;
    }
    void update(detail::BuildPass& pass, Element& e, detail::Record& rec, bool isNew,
                std::optional<Animation>& animation) const override {
        // The first transition node updated while the pass carries a leaving record takes its
        // opacity, scale and animation and returns without touching rec. Setting leavingPresented
        // keeps later transition nodes in the same pass from taking it again.
        if (pass.leaving && !pass.leavingPresented) {
            pass.leavingPresented = true;
            e.opacity = pass.leaving->opacity;
            e.scale = pass.leaving->scale;
            e.changeAnimation = pass.leaving->animation;
            return;
        }
        // Only a newly inserted element animates in, and only when this is not the first build, an
        // animation is in force and the kind is not identity. Each track the kind uses runs from 0
        // to 1 starting at pass.now.
        if (isNew && !pass.firstBuild && animation &&
            transition.kind != Transition::Kind::identity) {
            rec.opacity =
                transition.fades() ? detail::Track{0, 1, pass.now, animation} : detail::Track{};
            rec.scale =
                transition.scales() ? detail::Track{0, 1, pass.now, animation} : detail::Track{};
            e.changeAnimation = animation;
        } else if (isNew) {
            rec.opacity = detail::Track{};
            rec.scale = detail::Track{};
        }
        // An existing element keeps rec's tracks, so a ramp that is under way carries on across
        // updates.
        e.opacity = rec.opacity;
        e.scale = rec.scale;
    }
    void draw(detail::DrawPass& pass, const Element& e) const override {
        // The scale is held at 0 or above. At exactly 1 the transform is skipped altogether.
        const double k = std::max(0.0, e.scale.at(pass.now));
        if (k == 1) {
            detail::drawChildrenAtAlpha(pass, e, std::clamp(e.opacity.at(pass.now), 0.0, 1.0));
            return;
        }
        // Translate, scale, translate back scales about the centre. For a frame at (100,50) sized
        // 200 by 100 and k 0.5, the corner (100,50) is drawn at (150,75).
        const double cx = e.frame.origin.x + e.frame.size.width / 2;
        const double cy = e.frame.origin.y + e.frame.size.height / 2;
        cairo_save(pass.cr);
        cairo_translate(pass.cr, cx, cy);
        // The 1e-6 floor keeps cairo from being given a zero scale, which it rejects as a
        // non-invertible matrix.
        cairo_scale(pass.cr, std::max(k, 1e-6), std::max(k, 1e-6));
        cairo_translate(pass.cr, -cx, -cy);
        detail::drawChildrenAtAlpha(pass, e, std::clamp(e.opacity.at(pass.now), 0.0, 1.0));
        cairo_restore(pass.cr);
    }
};

}  // namespace

View View::transition(Transition transition) const {
    auto n = std::make_shared<TransitionNode>();
    n->transition = transition;
    return wrap(std::move(n));
}

}  // namespace platform::ui
