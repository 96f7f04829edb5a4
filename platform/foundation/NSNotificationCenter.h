// Notification centres: observers register a block for a name (or every name) and an object
// (or any object), run on an operation queue or, without one, on the posting thread; a post
// reaches every observer registered when it began. NSNotificationCenter::defaultCenter() is the
// process's own centre; NSDistributedNotificationCenter::defaultCenter() carries the
// notifications that any process of the machine posts (the simulated machine posts to it).
//
// Every call may be made from any thread, also from inside a block. No lock is held while a
// block runs. Once removeObserver has returned no new delivery to that observer starts (one
// already running on another thread ends); a block that refers to objects which may go away
// holds them weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSOperationQueue.h"

namespace platform::foundation {

class NSNotificationObserver;
// The token of one registration, handed back to removeObserver. The centre keeps the
// registration until it is removed, whether or not the token is kept.
using NSObjectProtocol = std::shared_ptr<const NSNotificationObserver>;

using NSNotificationBlock = std::function<void(const NSNotification&)>;

class NSNotificationCenter {
  public:
    NSNotificationCenter();
    virtual ~NSNotificationCenter();
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    static NSNotificationCenter& defaultCenter();

    // Registers `block` for notifications named `name` (absent: every name) about `object`
    // (null: any object), run on `queue` (absent: on the posting thread, before the post
    // returns). An empty block registers nothing and answers null.
    [[nodiscard]] NSObjectProtocol addObserverForName(std::optional<NSNotificationName> name,
                                                      NSObjectRef object,
                                                      std::optional<NSOperationQueue> queue,
                                                      NSNotificationBlock block);
    // Ends the registration; a null or already removed token does nothing.
    void removeObserver(const NSObjectProtocol& observer);

    void postNotification(NSNotification notification);
    void postNotificationName(NSNotificationName name, NSObjectRef object,
                              std::optional<NSUserInfo> userInfo = std::nullopt);

    // Registrations in force, for tests.
    std::size_t observerCount() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

class NSDistributedNotificationCenter final : public NSNotificationCenter {
  public:
    static NSDistributedNotificationCenter& defaultCenter();
};

}  // namespace platform::foundation
