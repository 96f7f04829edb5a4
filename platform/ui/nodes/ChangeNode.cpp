// A change hook: runs after a build in which its value differs from the one of the last build
// (for the first value only when asked).
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class ChangeNode final : public Node {
  public:
    ErasedValue value;
    std::function<void(const ErasedValue& old, const ErasedValue& now)> action;
    bool initial = false;  // also run once for the value found when the view appears

    std::string kind(const Element&) const override { return "onChange"; }
    void update(detail::BuildPass& pass, Element&, detail::Record& rec, bool isNew,
                std::optional<Animation>&) const override {
        if (isNew) {
            rec.changeValue = value;
            if (initial) {
                auto run = action;
                auto now = value;
                pass.hooks.push_back([run, now] { run(ErasedValue(), now); });
            }
        } else if (!(rec.changeValue == value)) {
            auto old = std::exchange(rec.changeValue, value);
            auto run = action;
            auto now = value;
            pass.hooks.push_back([run, old, now] { run(old, now); });
        }
    }
};

}  // namespace

View View::onChangeOf(ErasedValue value,
                      std::function<void(const ErasedValue& old, const ErasedValue& now)> action,
                      bool initial) const {
    auto n = std::make_shared<ChangeNode>();
    n->value = std::move(value);
    n->action = std::move(action);
    n->initial = initial;
    return wrap(std::move(n));
}

}  // namespace platform::ui
