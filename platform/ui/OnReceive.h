// The view modifier that receives a publisher's values while its view is on screen: the
// subscription starts when the view appears and ends when it disappears (or leaves the tree),
// so a value published before the view appeared or after it went is not received. The action
// is the one of the latest build of the view. Values arrive on the publisher's thread.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "platform/runtime/Publishers.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace platform::ui {

namespace detail {
template <class T>
struct OnReceiveComponent {};  // the identity of the modifier's component

template <class T>
struct Receiving {
    std::function<void(const T&)> action;
    platform::runtime::Subscription subscription;
};
}  // namespace detail

template <class T>
View onReceive(View content, platform::runtime::AnyPublisher<T> publisher,
               std::function<void(const T&)> action) {
    auto body = [content = std::move(content), publisher = std::move(publisher),
                 action = std::move(action)](BodyContext& context) {
        using Holder = std::shared_ptr<detail::Receiving<T>>;
        const Holder holder =
            context.state<Holder>("receiving", std::make_shared<detail::Receiving<T>>()).get();
        holder->action = action;
        const std::weak_ptr<detail::Receiving<T>> weak = holder;
        return content
            .onAppear([weak, publisher] {
                const auto receiving = weak.lock();
                if (!receiving) return;
                receiving->subscription = publisher.subscribe([weak](const T& value) {
                    const auto current = weak.lock();
                    if (!current || !current->action) return;
                    const auto run = current->action;  // a copy: the action may rebuild the view
                    run(value);
                });
            })
            .onDisappear([weak] {
                if (const auto receiving = weak.lock()) receiving->subscription.cancel();
            });
    };
    return component(typeid(detail::OnReceiveComponent<T>), std::move(body));
}

}  // namespace platform::ui
