// A keyed task: started on the main queue when the view appears, cancelled when it leaves, and
// restarted (the old one cancelled first) when its key changes.
#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class TaskNode final : public Node {
  public:
    ErasedValue key;
    std::function<platform::runtime::Task<void>()> make;

    std::string kind(const Element&) const override { return "task"; }
    void update(detail::BuildPass& pass, Element&, detail::Record& rec, bool isNew,
                std::optional<Animation>&) const override {
        if (!isNew && rec.taskKey == key) return;
        if (rec.task) rec.task->cancel();
        rec.task.reset();
        rec.taskKey = key;
        auto start = make;
        auto* record = &rec;
        pass.hooks.push_back([record, start]() mutable {
            record->task =
                platform::runtime::spawnFn(platform::runtime::mainQueue(), std::move(start));
        });
    }
};

}  // namespace

View View::taskKeyed(ErasedValue key, std::function<platform::runtime::Task<void>()> make) const {
    auto n = std::make_shared<TaskNode>();
    n->key = std::move(key);
    n->make = std::move(make);
    return wrap(std::move(n));
}

}  // namespace platform::ui
