// An explicit identity: the view is told apart from its siblings by this value, not by its
// kind and place, so its state follows it when it moves.
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class IdentityNode final : public Node {
  public:
    ErasedValue id;
    std::size_t hash = 0;

    std::string kind(const Element&) const override { return "id"; }
    std::optional<std::uint64_t> explicitIdentity() const override { return hash; }
};

}  // namespace

View View::identified(ErasedValue id, std::size_t hash) const {
    auto n = std::make_shared<IdentityNode>();
    n->id = std::move(id);
    n->hash = hash;
    return wrap(std::move(n));
}

}  // namespace platform::ui
