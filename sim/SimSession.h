// The login session of the simulated machine: whether its screen is locked and whether the
// screensaver runs. Locking, unlocking, starting and stopping the screensaver change that state
// and then post their distributed notifications ("com.apple.screenIsLocked",
// "com.apple.screenIsUnlocked", "com.apple.screensaver.didStart", "com.apple.screensaver.didStop")
// after the World's lock is released; any process may post those names without changing the
// state (postDistributedNotification, a spoof). The window server describes the session with
// CGSessionCopyCurrentDictionary: "CGSSessionScreenIsLocked" (true) while the screen is locked,
// left out otherwise; the World can withhold the dictionary (no session answer). Journals every
// query: area "cg", call "CGSessionCopyCurrentDictionary", name "locked", "unlocked" or "none".
//
// Also here: the scripted answers of SLSSpaceCreate (SimSkyLight.h) and the person dragging one
// of the application's own windows (SimOwnWindows.h); the desktop picture (DesktopPicture.h)
// shows the lock screen while the session is locked, with only the own windows that may show
// without login over it.
//
// Not simulated: the screensaver's own picture (it runs behind the lock screen when both hold),
// a password, fast user switching, the latency knob of the other announcements, and the
// screensaver locking the session by itself after a delay.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGSession.h"

typedef struct _cairo cairo_t;

namespace sim {

class World;

// The World's session state, guarded by the World's lock.
struct SessionState {
    bool screenLocked = false;
    bool screensaverRunning = false;
    bool dictionaryAvailable = true;
    // What the next SLSSpaceCreate calls answer, in order (0: no Space is made); when empty a
    // call makes a Space as usual.
    std::deque<std::uint64_t> spaceCreateAnswers;
};

class SimSession final : public platform::cg::SessionBackend {
  public:
    explicit SimSession(World& world) : world_(world) {}

    static std::shared_ptr<SimSession> install(World& world);
    static void uninstall(const std::shared_ptr<SimSession>& backend);

    platform::cf::DictionaryRef currentSessionDictionary() override;

  private:
    World& world_;
};

// Draws the lock screen over a desktop picture of `screen` (points): the wallpaper dimmed, the
// time large and the password field below the user's picture.
void drawLockScreen(cairo_t* cr, platform::cg::CGSize screen, std::string_view clock);

}  // namespace sim
