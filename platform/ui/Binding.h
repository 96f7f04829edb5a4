// A two-way binding: how a control reads the value it shows and writes the value a person
// chose, without owning it. A binding reads and writes a component's state, a property of an
// observable model (a body that reads it through the binding is rebuilt when it changes), or
// stands for a constant that writes go nowhere.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/observation/Observation.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {

template <class T>
class Binding {
  public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    // A component's state slot: writes rebuild the host (animated inside `withAnimation`).
    Binding(State<T> state)  // NOLINT: a state is its own binding, as on the platform
        : get_([state] { return state.get(); }), set_([state](T v) { state.set(std::move(v)); }) {}

    // A value that does not change: writes are dropped.
    static Binding constant(T value) {
        return Binding([value] { return value; }, nullptr);
    }
    // An observable value owned with the binding.
    static Binding observed(std::shared_ptr<platform::observation::Observable<T>> value) {
        return Binding([value] { return value->get(); },
                       [value](T v) { value->set(std::move(v)); });
    }
    // A model's property through its getter and setter (the model kept alive by the binding).
    template <class Model, class Getter, class Setter>
    static Binding property(std::shared_ptr<Model> model, Getter getter, Setter setter) {
        return Binding([model, getter] { return T(std::invoke(getter, *model)); },
                       [model, setter](T v) { std::invoke(setter, *model, std::move(v)); });
    }

    T get() const { return get_(); }
    void set(T value) const {
        if (set_) set_(std::move(value));
    }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

}  // namespace platform::ui
