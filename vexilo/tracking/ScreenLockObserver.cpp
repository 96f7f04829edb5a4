/*
 * Keeps two facts, the screen lock and the screensaver, from four distributed notifications, each
 * checked against the window server's session dictionary. The combined state goes out through a
 * subject whose publisher drops repeats. make builds the observer in a shared_ptr and then runs
 * start, which registers one main-queue observer per notification, each holding the observer
 * weakly. handle updates one fact and sends isLocked().
 */
#include "vexilo/tracking/ScreenLockObserver.h"

#include <string>
#include <utility>

#include "platform/cf/Boolean.h"
#include "platform/cf/Number.h"
#include "platform/cg/CGSession.h"
#include "platform/runtime/ProcessContext.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace foundation = platform::foundation;
namespace runtime = platform::runtime;

namespace {

// The session's own answer to "is the screen locked", when the window server gives one: the
// locked key present and true. A session dictionary without the key is an unlocked session.
std::optional<bool> sessionScreenLocked() {
    const cf::DictionaryRef session = cg::CGSessionCopyCurrentDictionary();
    // Without a dictionary there is no answer, and handle falls back on the notification itself.
    if (!session) return std::nullopt;
    const cf::TypeRef value = session->value(cg::kCGSSessionScreenIsLockedKey);
    if (!value) return false;
    if (auto boolean = cf::cast<cf::Boolean>(value)) return boolean->value();
    // A number counts as locked when it is nonzero. A value of any other type reads as unlocked.
    if (auto number = cf::cast<cf::Number>(value)) return number->int64Value() != 0;
    return false;
}

}  // namespace

const std::shared_ptr<ScreenLockObserver>& ScreenLockObserver::shared() {
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<ScreenLockObserver>> slot{
        [] { return std::make_shared<std::shared_ptr<ScreenLockObserver>>(make()); }};
    return slot.get();
}

// Subscribers get events_, built over the subject with removeDuplicates, so two identical states
// in a row reach each subscriber once.
ScreenLockObserver::ScreenLockObserver(Token)
    : events_(runtime::removeDuplicates(runtime::AnyPublisher<bool>(eventSubject_))) {}

std::shared_ptr<ScreenLockObserver> ScreenLockObserver::make() {
    auto observer = std::make_shared<ScreenLockObserver>(Token{});
    observer->start();
    return observer;
}

ScreenLockObserver::~ScreenLockObserver() {
    auto& center = foundation::NSDistributedNotificationCenter::defaultCenter();
    // Only the registrations need removing; the callbacks already stop acting once the weak
    // pointer expires.
    for (const auto& token : observations_) center.removeObserver(token);
}

void ScreenLockObserver::start() {
    auto& center = foundation::NSDistributedNotificationCenter::defaultCenter();
    const std::pair<std::string_view, Notice> table[] = {
        {kScreenIsLocked, Notice::locked},
        {kScreenIsUnlocked, Notice::unlocked},
        {kScreensaverDidStart, Notice::screensaverStarted},
        {kScreensaverDidStop, Notice::screensaverStopped},
    };
    for (const auto& [name, notice] : table) {
        observations_.push_back(center.addObserverForName(
            std::string(name), nullptr, foundation::NSOperationQueue::mainQueue(),
            [weak = weak_from_this(), notice](const foundation::NSNotification&) {
                if (auto self = weak.lock()) self->handle(notice);
            }));
    }
}

void ScreenLockObserver::handle(Notice notice) {
    // Read once before the switch, so every branch decides from the same answer.
    const std::optional<bool> session = sessionScreenLocked();
    switch (notice) {
        case Notice::locked:
        case Notice::unlocked: {
            const bool claimed = notice == Notice::locked;
            // Example: a lock notification while the session reports unlocked returns here. Both
            // facts stay unchanged and nothing is sent.
            if (session && *session != claimed) {
                Logger::debug("ScreenLock: notification ignored",
                              std::string("name=") +
                                  std::string(claimed ? kScreenIsLocked : kScreenIsUnlocked) +
                                  ", sessionLocked=" + (*session ? "true" : "false"));
                return;
            }
            if (claimed) {
                Logger::info("ScreenLock: screen locked");
            } else {
                Logger::info("ScreenLock: screen unlocked");
            }
            screenLocked_.store(claimed);
            break;
        }
        case Notice::screensaverStarted:
        case Notice::screensaverStopped: {
            const bool started = notice == Notice::screensaverStarted;
            Logger::debug(started ? "ScreenLock: screensaver started"
                                  : "ScreenLock: screensaver stopped");
            screensaverRunning_.store(started);
            // A screensaver notice also resyncs the lock fact from the session. For example, a
            // stop while the session is locked keeps screenLocked_ true, so isLocked stays true.
            if (session) screenLocked_.store(*session);
            break;
        }
    }
    // Sent after every notice not rejected above, even when the state is unchanged; events_
    // filters out the repeats.
    eventSubject_.send(isLocked());
}

}  // namespace vexilo
