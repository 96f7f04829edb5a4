// A notification centre as a publisher: the notifications named `name` about `object` (null:
// any object) reach each subscriber on the posting thread, before the post returns, for as
// long as its subscription lasts; ending the subscription removes the centre's registration.
#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Publishers.h"

namespace platform::foundation {

[[nodiscard]] platform::runtime::AnyPublisher<NSNotification> publisher(
    NSNotificationCenter& centre, NSNotificationName name, NSObjectRef object = nullptr);

}  // namespace platform::foundation
