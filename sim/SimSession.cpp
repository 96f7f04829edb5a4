/*
 * Backs the window server's session dictionary with the World's session state and implements the
 * World's session verbs. Lock, unlock, start and stop each set their flag under the World's lock,
 * return early when the flag already has that value, and post a distributed notification only
 * after the lock is released. The file also hands out scripted SLSSpaceCreate answers in order,
 * forwards a drag of an own window to its content, and paints the lock-screen overlay with cairo.
 */
#include "sim/SimSession.h"

#include <cairo.h>

#include <numbers>
#include <string>
#include <utility>

#include "platform/cf/Boolean.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/Font.h"
#include "sim/SimOwnWindows.h"
#include "sim/World.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;
using platform::cg::CGSize;

namespace {

constexpr std::string_view kScreenIsLocked = "com.apple.screenIsLocked";
constexpr std::string_view kScreenIsUnlocked = "com.apple.screenIsUnlocked";
constexpr std::string_view kScreensaverDidStart = "com.apple.screensaver.didStart";
constexpr std::string_view kScreensaverDidStop = "com.apple.screensaver.didStop";

void postDistributed(std::string_view name) {
    platform::foundation::NSDistributedNotificationCenter::defaultCenter().postNotificationName(
        std::string(name), nullptr);
}

}  // namespace

std::shared_ptr<SimSession> SimSession::install(World& world) {
    auto backend = std::make_shared<SimSession>(world);
    cg::installSessionBackend(backend);
    return backend;
}

void SimSession::uninstall(const std::shared_ptr<SimSession>& backend) {
    // Clears the slot only while this backend is still the installed one, so uninstalling a stale
    // backend leaves a newer one in place; a null backend does nothing.
    if (backend && cg::installedSessionBackend() == backend) cg::installSessionBackend(nullptr);
}

cf::DictionaryRef SimSession::currentSessionDictionary() {
    std::lock_guard lock(world_.mutex_);
    const SessionState& s = world_.session_;
    // The "none" check comes first, so a locked screen with the dictionary withheld still journals
    // "none".
    const char* answer = !s.dictionaryAvailable ? "none" : s.screenLocked ? "locked" : "unlocked";
    world_.record({"cg", "CGSessionCopyCurrentDictionary", 0, "", std::nullopt, answer, 0});
    if (!s.dictionaryAvailable) return nullptr;
    std::vector<std::pair<std::string, cf::TypeRef>> entries;
    if (s.screenLocked) {
        entries.emplace_back(std::string(cg::kCGSSessionScreenIsLockedKey), cf::makeBoolean(true));
    }
    return cf::makeDictionary(std::move(entries));
}

// The World's verbs. Each changes the state under the lock and posts after it, only when the
// state changed.

void World::lockScreen() {
    {
        std::lock_guard lock(mutex_);
        if (session_.screenLocked) return;
        session_.screenLocked = true;
    }
    // Posting after the lock's scope has ended means observers of the notification don't run while
    // the World's mutex is held.
    postDistributed(kScreenIsLocked);
}

void World::unlockScreen() {
    {
        std::lock_guard lock(mutex_);
        if (!session_.screenLocked) return;
        session_.screenLocked = false;
    }
    postDistributed(kScreenIsUnlocked);
}

void World::startScreensaver() {
    {
        std::lock_guard lock(mutex_);
        if (session_.screensaverRunning) return;
        session_.screensaverRunning = true;
    }
    postDistributed(kScreensaverDidStart);
}

void World::stopScreensaver() {
    {
        std::lock_guard lock(mutex_);
        if (!session_.screensaverRunning) return;
        session_.screensaverRunning = false;
    }
    postDistributed(kScreensaverDidStop);
}

void World::postDistributedNotification(std::string_view name) { postDistributed(name); }

bool World::screenLocked() const {
    std::lock_guard lock(mutex_);
    return session_.screenLocked;
}

bool World::screensaverRunning() const {
    std::lock_guard lock(mutex_);
    return session_.screensaverRunning;
}

void World::setSessionDictionaryAvailable(bool available) {
    std::lock_guard lock(mutex_);
    session_.dictionaryAvailable = available;
}

void World::scriptSpaceCreate(std::vector<std::uint64_t> answers) {
    std::lock_guard lock(mutex_);
    session_.spaceCreateAnswers.assign(answers.begin(), answers.end());
}

// The caller must hold the World's lock. Example: after scriptSpaceCreate({5, 0}), the first call
// gets 5, the second 0 (no Space), and the third nullopt (make a Space as usual).
std::optional<std::uint64_t> World::takeScriptedSpaceCreateLocked() {
    if (session_.spaceCreateAnswers.empty()) return std::nullopt;
    const std::uint64_t answer = session_.spaceCreateAnswers.front();
    session_.spaceCreateAnswers.pop_front();
    return answer;
}

bool World::dragOwnWindow(CGWindowID number, CGPoint delta) {
    const auto own = ownWindows();
    if (!own) return false;
    const auto window = own->window(number);
    // A missing own-window connection, an unknown or hidden window, or content that is already
    // gone all make the drag return false.
    if (!window || !window->state.visible) return false;
    const auto content = window->content.lock();
    if (!content) return false;
    // Global points grow downwards, the framework's upwards.
    const CGRect f = window->state.frame;
    // Example: a frame origin of (100, 300) dragged by a delta of (10, 20) proposes (110, 280),
    // with x following the delta and y going against it; the content's answer is returned.
    return content->userDragged({f.origin.x + delta.x, f.origin.y - delta.y});
}

void drawLockScreen(cairo_t* cr, CGSize screen, std::string_view clock) {
    namespace ui = platform::ui;
    const double w = screen.width, h = screen.height;
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.12, 0.55);
    cairo_fill(cr);
    // Centres each line by its measured width; the face is set only when the typeface lookup finds
    // one, otherwise cairo keeps its current face.
    auto centred = [&](const ui::Font& font, double baseline, std::string_view text) {
        const std::string t(text);
        if (auto* face = ui::typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        cairo_move_to(cr, (w - ui::typeface::width(t, font)) / 2, baseline);
        cairo_show_text(cr, t.c_str());
    };
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    centred(ui::Font::system(96, ui::FontWeight::bold), h * 0.22, clock);
    // The user's picture and the password field.
    cairo_arc(cr, w / 2, h * 0.70, 36, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0.8, 0.82, 0.88, 0.9);
    cairo_fill(cr);
    cairo_rectangle(cr, w / 2 - 110, h * 0.70 + 56, 220, 28);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    centred(ui::Font::system(13), h * 0.70 + 75, "Enter Password");
}

}  // namespace sim
