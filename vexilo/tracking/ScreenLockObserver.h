// Whether the screen is locked or covered by the screensaver, from the system's distributed
// screen-lock and screensaver notifications. The lock-screen overlay (OverlayManager.h) creates
// the shared instance and shows or hides its window by `isLocked` and `events`.
//
// Two facts are kept: the screen being locked and the screensaver running. `isLocked` is true
// while either holds; each notification changes only its own fact, so a screensaver that stops
// while the session is still locked leaves `isLocked` true.
//
// Spoofing: any process can post these distributed notifications, so they are a trigger, not
// the truth. On each one the observer asks the window server for the session's lock state
// (CGSessionCopyCurrentDictionary); where the session answers, its answer decides the lock fact,
// and a lock or unlock notification that it contradicts changes nothing, sends no event and
// leaves only a debug line. The screensaver fact cannot be confirmed that way: a forged
// screensaver start reads as locked until the next screensaver stop, and a forged stop clears
// only the screensaver fact. Without a session answer (no window server, no session) the
// notifications are taken at their word.
//
// `isLocked` starts false whatever the state at creation; a screen locked at that moment is
// reported by the next notification. Everything but reading `isLocked` belongs to the main
// thread: the notifications are delivered on the main operation queue, and `events` sends there.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Publishers.h"
#include "platform/runtime/Subject.h"

namespace vexilo {

class ScreenLockObserver final : public std::enable_shared_from_this<ScreenLockObserver> {
  public:
    // The four distributed notifications observed.
    static constexpr std::string_view kScreenIsLocked = "com.apple.screenIsLocked";
    static constexpr std::string_view kScreenIsUnlocked = "com.apple.screenIsUnlocked";
    static constexpr std::string_view kScreensaverDidStart = "com.apple.screensaver.didStart";
    static constexpr std::string_view kScreensaverDidStop = "com.apple.screensaver.didStop";

    // The process's observer, created (and observing) on first use, never destroyed. First use
    // on the main thread.
    static const std::shared_ptr<ScreenLockObserver>& shared();
    // An observer of its own that observes from now on; main thread. Its blocks hold it weakly,
    // and destroying it removes its registrations.
    [[nodiscard]] static std::shared_ptr<ScreenLockObserver> make();
    ~ScreenLockObserver();
    ScreenLockObserver(const ScreenLockObserver&) = delete;
    ScreenLockObserver& operator=(const ScreenLockObserver&) = delete;

    // Locked or under the screensaver, as last reported. Any thread, no lock.
    bool isLocked() const { return screenLocked_.load() || screensaverRunning_.load(); }
    // The reported states, on the main thread. A subscriber receives nothing at subscription,
    // then every state except one equal to the last that this subscriber received.
    platform::runtime::AnyPublisher<bool> events() const { return events_; }

  private:
    struct Token {};

  public:
    explicit ScreenLockObserver(Token);

  private:
    enum class Notice { locked, unlocked, screensaverStarted, screensaverStopped };
    void start();
    void handle(Notice notice);

    std::atomic<bool> screenLocked_{false};        // written on the main thread only
    std::atomic<bool> screensaverRunning_{false};  // written on the main thread only
    platform::runtime::Subject<bool> eventSubject_;
    platform::runtime::AnyPublisher<bool> events_;
    std::vector<platform::foundation::NSObjectProtocol> observations_;  // main thread only
};

}  // namespace vexilo
