/*
 * Simulates the login session through three flags: screen locked, screensaver running and
 * dictionary available. A CGSession backend installed into the Installation reads these flags, and
 * verbs change them and post distributed notifications. The backend journals each request and
 * answers null, an empty dictionary, or one carrying the screen-locked key. drawLockScreen paints
 * a lock-screen overlay with cairo.
 */
#include "sim/session/Session.h"

#include <cairo.h>

#include <numbers>
#include <string>
#include <utility>

#include "platform/cf/Boolean.h"
#include "platform/cf/Dictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/Font.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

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

class Session::Backend final : public cg::SessionBackend {
  public:
    Backend(Kernel& kernel, Session& session) : kernel_(kernel), session_(session) {}

    // The journal records none, locked or unlocked even when no dictionary is returned. An
    // unlocked session gives an empty dictionary rather than a false entry.
    cf::DictionaryRef currentSessionDictionary() override {
        auto lock = kernel_.lock();
        const State& s = session_.state_;
        const char* answer = !s.dictionaryAvailable ? "none"
                             : s.screenLocked       ? "locked"
                                                    : "unlocked";
        kernel_.record({"cg", "CGSessionCopyCurrentDictionary", 0, "", std::nullopt, answer, 0});
        if (!s.dictionaryAvailable) return nullptr;
        std::vector<std::pair<std::string, cf::TypeRef>> entries;
        if (s.screenLocked) {
            entries.emplace_back(std::string(cg::kCGSSessionScreenIsLockedKey),
                                 cf::makeBoolean(true));
        }
        return cf::makeDictionary(std::move(entries));
    }

  private:
    Kernel& kernel_;
    Session& session_;
};

Session::Session(Kernel& kernel) : kernel_(kernel) {}

Session::~Session() = default;

void Session::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this), cg::installSessionBackend,
                     cg::installedSessionBackend);
}

// Each verb changes the state under the lock and posts after it, only when the state changed.

bool Session::change(bool State::*field, bool value) {
    // Answers whether the flag flipped, so a second lock() finds it already set and posts nothing.
    auto lock = kernel_.lock();
    if (state_.*field == value) return false;
    state_.*field = value;
    return true;
}

void Session::lock() {
    // change has released the kernel's lock by the time this posts, so observers run without the
    // lock held.
    if (change(&State::screenLocked, true)) postDistributed(kScreenIsLocked);
}

void Session::unlock() {
    if (change(&State::screenLocked, false)) postDistributed(kScreenIsUnlocked);
}

void Session::startScreensaver() {
    if (change(&State::screensaverRunning, true)) postDistributed(kScreensaverDidStart);
}

void Session::stopScreensaver() {
    if (change(&State::screensaverRunning, false)) postDistributed(kScreensaverDidStop);
}

void Session::postDistributedNotification(std::string_view name) { postDistributed(name); }

bool Session::locked() const {
    auto lock = kernel_.lock();
    return state_.screenLocked;
}

// Changes the flag without posting, unlike the verbs above.
void Session::setDictionaryAvailable(bool available) {
    auto lock = kernel_.lock();
    state_.dictionaryAvailable = available;
}

// Darkens the whole screen translucently, then places the clock, a circle and a field in
// proportion to the screen size.
void drawLockScreen(cairo_t* cr, CGSize screen, std::string_view clock) {
    namespace ui = platform::ui;
    const double w = screen.width, h = screen.height;
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.12, 0.55);
    cairo_fill(cr);
    // Centres text by halving the screen width minus the text's measured width, so 200-wide text
    // on a 1440-point screen starts at 620. The face is set only when the typeface supplies one.
    auto centred = [&](const ui::Font& font, double baseline, std::string_view text) {
        const std::string t(text);
        if (auto* face = ui::typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        cairo_move_to(cr, (w - ui::typeface::width(t, font)) / 2, baseline);
        platform::ui::typeface::showText(cr, t.c_str());
    };
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    // The clock's baseline sits at 22% of the height and the circle's centre at 70%.
    centred(ui::Font::system(96, ui::FontWeight::bold), h * 0.22, clock);
    // The user's picture and the password field.
    cairo_arc(cr, w / 2, h * 0.70, 36, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0.8, 0.82, 0.88, 0.9);
    cairo_fill(cr);
    // The field is 220 by 28 and centred, with its top 56 points below the circle's centre, 20
    // below the circle's 36-point edge.
    cairo_rectangle(cr, w / 2 - 110, h * 0.70 + 56, 220, 28);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    centred(ui::Font::system(13), h * 0.70 + 75, "Enter Password");
}

}  // namespace sim
