// Appear and disappear hooks: run after the build in which the view joined or left the tree.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// One node type serves both hooks; each modifier call sets only one of them.
class AppearNode final : public Node {
  public:
    std::function<void()> onAppear;
    std::function<void()> onDisappear;

    std::string kind(const Element&) const override {
        // The kind reflects which hook was given.
        return onAppear ? "onAppear" : "onDisappear";
    }
    void update(detail::BuildPass& pass, Element&, detail::Record& rec, bool isNew,
                std::optional<Animation>&) const override {
        // The latest disappear closure is copied to the record on every update, where it outlives
        // the node.
        if (onDisappear) rec.onDisappear = onDisappear;
        // The appear hook is queued only in the build that creates the element, and it runs after
        // that build.
        if (isNew && onAppear) pass.hooks.push_back(onAppear);
    }
};

View lifeCycle(const View& v, std::function<void()> appear, std::function<void()> disappear) {
    auto n = std::make_shared<AppearNode>();
    n->onAppear = std::move(appear);
    n->onDisappear = std::move(disappear);
    return v.wrap(std::move(n));
}

}  // namespace

View View::onAppear(std::function<void()> action) const {
    return lifeCycle(*this, std::move(action), {});
}
View View::onDisappear(std::function<void()> action) const {
    return lifeCycle(*this, {}, std::move(action));
}

}  // namespace platform::ui
