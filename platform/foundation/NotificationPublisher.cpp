/*
 * Wraps observer registration as a publisher: each subscription registers its receiver with the
 * centre for `name` and `object`, and ending the subscription removes that one registration by its
 * token.
 */
#include "platform/foundation/NotificationPublisher.h"

#include <utility>

namespace platform::foundation {

platform::runtime::AnyPublisher<NSNotification> publisher(NSNotificationCenter& centre,
                                                          NSNotificationName name,
                                                          NSObjectRef object) {
    using Receiver = platform::runtime::AnyPublisher<NSNotification>::Receiver;
    // The centre is captured by reference, so it has to outlive the publisher and every
    // subscription made from it.
    return platform::runtime::AnyPublisher<NSNotification>(
        [&centre, name = std::move(name), object = std::move(object)](Receiver receiver) {
            auto token = centre.addObserverForName(name, object, std::nullopt, std::move(receiver));
            return platform::runtime::Subscription(
                [&centre, token = std::move(token)] { centre.removeObserver(token); });
        });
}

}  // namespace platform::foundation
