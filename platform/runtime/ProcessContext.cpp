#include "platform/runtime/ProcessContext.h"

#include <cstdlib>

namespace platform::runtime {

namespace {

std::filesystem::path configurationFromEnvironment() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return {};
}

std::atomic<std::size_t> slotCount{0};

// The current context: a raw pointer for lock-free reads, its owner kept alongside. Never
// destroyed: threads the process leaves running at exit may still read it.
struct Current {
    std::atomic<ProcessContext*> context{nullptr};
    std::mutex mutex;
    std::shared_ptr<ProcessContext> owner;  // guarded by mutex
};

Current& current() {
    static auto* state = [] {
        auto* made = new Current;
        made->owner = std::make_shared<ProcessContext>();
        made->context.store(made->owner.get());
        return made;
    }();
    return *state;
}

}  // namespace

std::size_t ContextSlotBase::index() const {
    std::size_t index = index_.load(std::memory_order_acquire);
    if (index != 0) return index - 1;
    std::size_t expected = 0;
    const std::size_t mine = slotCount.fetch_add(1) + 1;
    if (index_.compare_exchange_strong(expected, mine)) return mine - 1;
    return expected - 1;  // another thread numbered it first; `mine` stays unused
}

ProcessContext::ProcessContext() : configuration_(configurationFromEnvironment()) {}

ProcessContext::~ProcessContext() { takeApart(); }

void ProcessContext::takeApart() {
    // A destructor may reach a slot that is already gone: it is made again and taken apart next.
    for (;;) {
        std::shared_ptr<void> last;
        {
            std::lock_guard lock(mutex_);
            if (made_.empty()) break;
            auto [slot, value] = std::move(made_.back());
            made_.pop_back();
            entries_.erase(slot);
            if (const std::size_t i = slot->index(); i < kFastSlots) fast_[i].store(nullptr);
            last = std::move(value);
        }
        last.reset();  // outside the lock: the object may read the slots made before it
    }
}

ProcessContext::Entry& ProcessContext::entry(const ContextSlotBase& slot) {
    std::lock_guard lock(mutex_);
    auto& found = entries_[&slot];
    if (!found) found = std::make_unique<Entry>();
    return *found;
}

std::shared_ptr<void> ProcessContext::sharedObject(const ContextSlotBase& slot) {
    Entry& found = entry(slot);
    std::call_once(found.once, [&] {
        found.value = slot.make_(slot);
        std::lock_guard lock(mutex_);
        made_.emplace_back(&slot, found.value);
        if (const std::size_t i = slot.index(); i < kFastSlots) {
            fast_[i].store(found.value.get(), std::memory_order_release);
        }
    });
    return found.value;
}

void* ProcessContext::object(const ContextSlotBase& slot) {
    const std::size_t i = slot.index();
    if (i < kFastSlots) {
        if (void* made = fast_[i].load(std::memory_order_acquire)) return made;
    }
    return sharedObject(slot).get();
}

ProcessContext& currentContext() { return *current().context.load(std::memory_order_acquire); }

std::shared_ptr<ProcessContext> replaceContext(std::shared_ptr<ProcessContext> fresh) {
    if (!fresh) fresh = std::make_shared<ProcessContext>();
    Current& state = current();
    std::lock_guard lock(state.mutex);
    state.context.store(fresh.get(), std::memory_order_release);
    return std::exchange(state.owner, std::move(fresh));
}

}  // namespace platform::runtime
