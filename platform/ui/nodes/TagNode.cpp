// A tag: a name the inspector finds a view by; no effect on layout or drawing.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class TagNode final : public Node {
  public:
    std::string tag;

    std::string kind(const Element&) const override { return "tag"; }
    const std::string* tagName() const override { return &tag; }
};

}  // namespace

View View::tag(std::string tag) const {
    auto n = std::make_shared<TagNode>();
    n->tag = std::move(tag);
    return wrap(std::move(n));
}

}  // namespace platform::ui
