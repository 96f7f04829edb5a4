// The login session of the simulated machine: whether its screen is locked and whether the
// screensaver runs. Locking, unlocking, starting and stopping the screensaver change that state
// and then post their distributed notifications ("com.apple.screenIsLocked",
// "com.apple.screenIsUnlocked", "com.apple.screensaver.didStart", "com.apple.screensaver.didStop")
// after the World's lock is released; any process may post those names without changing the
// state (postDistributedNotification, a spoof). The window server describes the session with
// CGSessionCopyCurrentDictionary: "CGSSessionScreenIsLocked" (true) while the screen is locked,
// left out otherwise; the World can withhold the dictionary (no session answer). Journals every
// query: area "cg", call "CGSessionCopyCurrentDictionary", name "locked", "unlocked" or "none".
// The desktop picture (DesktopPicture.h) shows the lock screen while the session is locked,
// with only the own windows that may show without login over it.
//
// Not simulated: the screensaver's own picture (it runs behind the lock screen when both hold),
// a password, fast user switching, the latency knob of the other announcements, and the
// screensaver locking the session by itself after a delay.
#pragma once

#include <string_view>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGSession.h"

typedef struct _cairo cairo_t;

namespace sim {

class Kernel;
class Installation;

// The login session area.
class Session {
  public:
    explicit Session(Kernel& kernel);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each verb posts its distributed notification when it changes the state.
    void lock();
    void unlock();
    void startScreensaver();
    void stopScreensaver();
    bool locked() const;
    // Posts `name` on the distributed centre and changes nothing (as any process can).
    void postDistributedNotification(std::string_view name);
    // Whether CGSessionCopyCurrentDictionary answers (true at start).
    void setDictionaryAvailable(bool available);

    // Puts the session backend (CGSessionCopyCurrentDictionary) in.
    void installInto(Installation& installation);

  private:
    class Backend;
    struct State {
        bool screenLocked = false;
        bool screensaverRunning = false;
        bool dictionaryAvailable = true;
    };
    // Sets `field` to `value` under the lock and answers whether it changed.
    bool change(bool State::*field, bool value);

    Kernel& kernel_;
    State state_;  // guarded by the kernel's lock
};

// Draws the lock screen over a desktop picture of `screen` (points): the wallpaper dimmed, the
// time large and the password field below the user's picture.
void drawLockScreen(cairo_t* cr, platform::cg::CGSize screen, std::string_view clock);

}  // namespace sim
