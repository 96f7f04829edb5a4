// The one owner of the process-wide state that changes: the backend slots of the platform areas,
// the platform's own process-wide objects (the main run loop, the notification centres, the
// standard user defaults, the event monitors, the loaders) and the `shared` instances of the
// library and the application. Each lives in a slot of the current context, made at its first
// use there and destroyed with the context, the last made first.
//
// There is always a current context. A host that installs a machine (sim::Installation) makes a
// fresh one current, and when it takes the machine out it puts an empty one in its place, so two
// machines in one process never see each other's state, and a `shared` accessor never fails: with
// no machine it answers from the empty context, whose entry points answer as the platform does when
// a service is down. What the environment decides (the user-defaults folder) is read when a
// context is made.
//
// The runtime and the clock are not in the context: their owner installs them for as long as it
// lives (a fixture may make its runtime before its machine). A context is taken apart while the
// runtime it was used with is still installed, with no thread of it running.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::runtime {

class ProcessContext;

// What every slot shares: its number among the slots (given at its first use) and how to make
// its object.
class ContextSlotBase {
  public:
    using MakeErased = std::shared_ptr<void> (*)(const ContextSlotBase&);
    ContextSlotBase(const ContextSlotBase&) = delete;
    ContextSlotBase& operator=(const ContextSlotBase&) = delete;

  protected:
    constexpr explicit ContextSlotBase(MakeErased make) : make_(make) {}

  private:
    friend class ProcessContext;
    std::size_t index() const;

    MakeErased make_;
    mutable std::atomic<std::size_t> index_{0};  // 0 until the first use, then 1 + the number
};

// A slot of every context, declared once at namespace scope (constinit) beside the accessor that
// reads it: `make` builds the slot's object in a context at its first use there. Creation is safe
// when first uses race (the others wait for the first), and `make` may read other slots (not its
// own).
template <class T>
class ContextSlot : public ContextSlotBase {
  public:
    using Make = std::shared_ptr<T> (*)();
    constexpr explicit ContextSlot(Make make) : ContextSlotBase(&erased), typed_(make) {}

    // The object of the current context, made now when this is its first use there.
    T& get() const;
    std::shared_ptr<T> shared() const;

  private:
    static std::shared_ptr<void> erased(const ContextSlotBase& slot) {
        return static_cast<const ContextSlot&>(slot).typed_();
    }

    Make typed_;
};

class ProcessContext {
  public:
    // Reads the environment (the user-defaults folder) now.
    ProcessContext();
    // Takes the context apart (below) when it is not empty yet.
    ~ProcessContext();
    ProcessContext(const ProcessContext&) = delete;
    ProcessContext& operator=(const ProcessContext&) = delete;

    // Where the platform keeps this context's configuration: `$XDG_CONFIG_HOME`, else
    // `$HOME/.config`, as they were when the context was made (empty when neither is absolute).
    const std::filesystem::path& configurationDirectory() const { return configuration_; }

    // Destroys the slots' objects, the last made first, leaving the context empty. An object's
    // destructor may read the slots made before it (they still live; a slot already gone is made
    // again and destroyed next) and runs none of the system's stop-like work: what it observes
    // ends with it. Call it with no thread of the runtime running.
    void takeApart();

    // The object of `slot` in this context, made now at its first use.
    void* object(const ContextSlotBase& slot);
    std::shared_ptr<void> sharedObject(const ContextSlotBase& slot);

  private:
    struct Entry {
        std::once_flag once;
        std::shared_ptr<void> value;  // written once, inside `once`
    };
    // The slots with a number below this are found without the lock.
    static constexpr std::size_t kFastSlots = 128;

    Entry& entry(const ContextSlotBase& slot);

    std::filesystem::path configuration_;
    std::array<std::atomic<void*>, kFastSlots> fast_{};  // the objects made, by slot number
    std::mutex mutex_;
    std::unordered_map<const ContextSlotBase*, std::unique_ptr<Entry>> entries_;  // guarded
    // guarded by mutex_; in order of making
    std::vector<std::pair<const ContextSlotBase*, std::shared_ptr<void>>> made_;
};

// The current context (never null).
ProcessContext& currentContext();
// Makes `fresh` current (null: a new empty one) and answers the context it replaced, which the
// caller destroys when it lets go of it. Call it with no thread of the runtime running.
std::shared_ptr<ProcessContext> replaceContext(std::shared_ptr<ProcessContext> fresh = nullptr);

template <class T>
T& ContextSlot<T>::get() const {
    return *static_cast<T*>(currentContext().object(*this));
}

template <class T>
std::shared_ptr<T> ContextSlot<T>::shared() const {
    return std::static_pointer_cast<T>(currentContext().sharedObject(*this));
}

}  // namespace platform::runtime
