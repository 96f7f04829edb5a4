/*
 * Plays random steps on the simulated machine and on the person using it: applications launch,
 * quit, hang and hide; windows open, close, move, minimise and get new titles; the Space, sleep,
 * lock, grants and capture faults change; the pointer rests on tiles, the panel and its cards;
 * settings change in code or in the settings window. playStep draws a kind from kSteps by weight
 * through playOneStep, which draws again, up to eight times, when a kind returns false because it
 * found nothing to act on. Steps write a line with note and record in the swarm's History and
 * fields (hungUntil, everHung, unannounced, shownTileOrder, panelShownAt) what the checks later
 * excuse or compare. Every pointer step runs inside pointerStep, which records the tile order of a
 * group the panel came to show. playStep also stamps when the showMinimizedWindows setting changed
 * during the step.
 */
#include "tests/swarm/SwarmSteps.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/SettingsPanes.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "sim/windowserver/OwnWindows.h"
#include "tests/swarm/Swarm.h"

namespace swarm {

namespace cg = platform::cg;
using namespace std::chrono_literals;

namespace {

// A kind of step: play returns false when the machine offers nothing to act on, and then
// playOneStep draws another kind instead of counting the step as played.
struct StepKind {
    std::string_view name;
    int weight;  // how often it is drawn, against the sum of all weights
    bool (*play)(Swarm&);
};

std::string text(pid_t pid) { return std::to_string(pid); }
std::string text(CGWindowID id) { return std::to_string(id); }
// Durations print as whole milliseconds, cut toward zero by duration_cast, so 1.9ms prints as 1ms.
std::string text(Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + "ms";
}

// ----- the machine -----

bool launch(Swarm& s) {
    // Once applications() lists six or more, launching is declined, so the swarm's application
    // count stays bounded.
    if (s.applications().size() >= 6) return false;
    // A silent launch goes through the announcements' silent path and its pid is kept in
    // unannounced, so later steps and checks can tell it apart from an announced one.
    const bool silent = s.chance(25);
    const sim::AppDescription app{.name = s.nextAppName()};
    const pid_t pid =
        silent ? s.world().announcements().launchAppSilently(app) : s.world().launchApp(app);
    if (silent) s.unannounced.insert(pid);
    // The new application opens between none and a few windows, each built by newWindow.
    const int windows = s.pick(0, 3);
    s.note(std::string("launch ") + text(pid) + (silent ? " silently" : "") + " with " +
           std::to_string(windows) + " windows");
    for (int i = 0; i < windows; ++i) s.world().openWindow(pid, s.newWindow());
    return true;
}

bool quit(Swarm& s) {
    const auto apps = s.applications();
    if (apps.empty()) return false;
    const pid_t pid = s.any(apps);
    // Four ways out: an announced quit, a silent quit (kept in unannounced), a terminate request
    // obeyed after a delay, or a request that is ignored and then forced.
    switch (s.pick(0, 3)) {
        case 0:
            s.note("quit " + text(pid));
            s.world().quit(pid);
            return true;
        case 1:
            s.note("quit " + text(pid) + " silently");
            s.unannounced.insert(pid);
            s.world().announcements().quitSilently(pid);
            return true;
        case 2: {
            // The obeyed request quits between 100 and 3000 milliseconds after terminate, as set
            // by the quit behaviour before the request.
            const Duration delay = s.millis(100, 3000);
            s.note("ask " + text(pid) + " to quit; it quits " + text(delay) + " later");
            s.world().workspace().setQuitBehaviour(
                pid, {sim::QuitBehaviour::Kind::quitsAfterDelay, delay});
            const auto app =
                platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
                    pid);
            // When no running application is found for the pid, nothing is requested, yet the step
            // still counts as played.
            if (app) app->terminate();
            return true;
        }
        default: {
            const Duration wait = s.millis(200, 2500);
            s.note("ask " + text(pid) + " to quit, ignored; force it " + text(wait) + " later");
            s.world().workspace().setQuitBehaviour(pid,
                                                   {sim::QuitBehaviour::Kind::ignoresTerminate});
            const auto app =
                platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
                    pid);
            if (!app) return true;
            app->terminate();
            // The terminate request stays unanswered for the whole wait on the virtual clock
            // before forceTerminate ends the process.
            s.runtime().advance(wait);
            app->forceTerminate();
            return true;
        }
    }
}

bool openWindow(Swarm& s) {
    const auto apps = s.applications(false);
    if (apps.empty()) return false;
    const pid_t pid = s.any(apps);
    const CGWindowID id = s.world().openWindow(pid, s.newWindow());
    s.note("open " + text(id) + " in " + text(pid));
    return true;
}

bool closeWindow(Swarm& s) {
    const auto candidates = s.windows();
    if (candidates.empty()) return false;
    const CGWindowID id = s.any(candidates);
    // The window and its process are read before the close, while the hidden and minimised flags
    // still exist; the closure's flag marks closures the tracker may keep on purpose.
    const auto w = s.world().window(id);
    const auto p = s.world().process(w->pid);
    s.history().closures.push_back({id, w->pid, s.runtime().now(), p->hidden || w->minimized});
    s.note("close " + text(id));
    s.world().closeWindow(id);
    return true;
}

bool moveOrResize(Swarm& s) {
    const auto candidates = s.windows(false, false);
    if (candidates.empty()) return false;
    const CGWindowID id = s.any(candidates);
    // A frame change is recorded before either a move or a resize, so any check comparing frames
    // excuses this window from this instant on.
    s.history().frameChanges[id].push_back(s.runtime().now());
    if (s.chance(50)) {
        // Moves keep the origin within 0 to 900 across and 30 to 500 down, so the window stays on
        // the first screen's area the swarm uses.
        const cg::CGPoint to{static_cast<double>(s.pick(0, 900)),
                             static_cast<double>(s.pick(30, 500))};
        s.note("move " + text(id) + " to " + std::to_string(int(to.x)) + "," +
               std::to_string(int(to.y)));
        s.world().moveWindow(id, to);
    } else {
        // Above the discovery's smallest window: a window that shrinks below it stays in the
        // store with its new frame while a fresh discovery rejects it.
        const cg::CGSize size{static_cast<double>(s.pick(200, 1000)),
                              static_cast<double>(s.pick(150, 700))};
        s.note("resize " + text(id) + " to " + std::to_string(int(size.width)) + "x" +
               std::to_string(int(size.height)));
        s.world().resizeWindow(id, size);
    }
    return true;
}

bool retitle(Swarm& s) {
    const auto candidates = s.windows();
    if (candidates.empty()) return false;
    const CGWindowID id = s.any(candidates);
    s.note("retitle " + text(id));
    s.world().setTitle(id, s.nextTitle());
    return true;
}

bool minimiseOrRestore(Swarm& s) {
    // Restore and minimise draw from different window lists, so a restore only picks among what
    // windows(true, false) returns and a minimise among windows(false, false).
    const bool restore = s.chance(45);
    const auto candidates = s.windows(restore, false);
    if (candidates.empty()) return false;
    const CGWindowID id = s.any(candidates);
    // The change is recorded before the call, whichever way it goes, so the checks excuse the
    // window from the moment the step starts.
    s.history().minimiseChanges[id].push_back(s.runtime().now());
    s.note((restore ? "restore " : "minimise ") + text(id));
    if (restore) {
        s.world().restore(id);
    } else {
        s.world().minimize(id);
    }
    return true;
}

bool hideOrShow(Swarm& s) {
    const auto apps = s.applications();
    if (apps.empty()) return false;
    const pid_t pid = s.any(apps);
    // The direction follows the process's current hidden flag: a hidden application is shown
    // again, any other is hidden.
    const bool hidden = s.world().process(pid)->hidden;
    s.history().hideChanges[pid].push_back(s.runtime().now());
    s.note((hidden ? "show " : "hide ") + text(pid));
    if (hidden) {
        s.world().unhide(pid);
    } else {
        s.world().hide(pid);
    }
    return true;
}

bool activate(Swarm& s) {
    const auto apps = s.applications(false);
    if (apps.empty()) return false;
    const pid_t pid = s.any(apps);
    s.note("activate " + text(pid));
    s.world().activate(pid);
    return true;
}

bool changeSpace(Swarm& s) {
    // Windows open on either Space (Swarm::newWindow); moving one between Spaces announces
    // nothing on the machine, so it is left out.
    const auto current = s.world().windowServer().currentSpace(1);
    // Toggles between the swarm's two Spaces: from the other Space to the desktop one, and from
    // any other current Space to the other one.
    const sim::SpaceID to = current == s.otherSpace() ? s.desktopSpace() : s.otherSpace();
    s.note(std::string("switch to the ") + (to == s.otherSpace() ? "other" : "desktop") + " Space");
    s.world().windowServer().setCurrentSpace(to);
    return true;
}

bool sleepAndWake(Swarm& s) {
    // The wake order is drawn evenly, so both orders of waking and firing due timers come up.
    const auto order =
        s.chance(50) ? sim::WakeOrder::beforeDueTimers : sim::WakeOrder::afterDueTimers;
    const auto duration = std::chrono::minutes(s.pick(1, 90));
    s.note("sleep " + std::to_string(duration.count()) + " min, wake " +
           (order == sim::WakeOrder::beforeDueTimers ? "before" : "after") + " due timers");
    // The sleep is recorded as running from the clock before sleepMachine to the clock after it
    // returns, which is the span the checks treat as near a sleep.
    const Instant before = s.runtime().now();
    s.world().power().sleepMachine(duration, order);
    s.history().sleeps.push_back({before, s.runtime().now()});
    return true;
}

bool lockOrUnlock(Swarm& s) {
    // Each call flips the session: a locked screen is unlocked, an unlocked one locked.
    const bool locked = s.world().session().locked();
    s.note(locked ? "unlock the screen" : "lock the screen");
    if (locked) {
        s.world().session().unlock();
    } else {
        s.world().session().lock();
    }
    return true;
}

bool hangFor(Swarm& s) {
    const auto apps = s.applications();
    if (apps.empty()) return false;
    const pid_t pid = s.any(apps);
    // Every call on it costs the messaging time-out meanwhile, and a blocking call stalls the
    // whole virtual machine: the hang is bounded, so the run stays short.
    const Duration hang = s.millis(500, 12000);
    s.note(text(pid) + " stops answering for " + text(hang));
    // The unresponsive flag is set now and scheduled to clear at now plus the hang; hungUntil
    // keeps the same instant, so the checks know until when the swarm itself takes this
    // application for not answering.
    s.world().unresponsive().set(true, pid);
    s.world().unresponsive().setAt(false, s.runtime().now() + hang, pid);
    s.hungUntil[pid] = s.runtime().now() + hang;
    // everHung remembers the pid after the hang ends, unlike hungUntil, whose instant passes.
    s.everHung.insert(pid);
    s.disturbed();
    return true;
}

bool captureFault(Swarm& s) {
    const auto candidates = s.windows();
    if (candidates.empty()) return false;
    const CGWindowID id = s.any(candidates);
    // Five kinds of fault: failing captures, captures working again, an answer with no image, a
    // latency, or captures coming back tile-sized.
    switch (s.pick(0, 4)) {
        case 0:
            s.note("captures of " + text(id) + " fail");
            s.world().capture().fail(id);
            return true;
        case 1:
            s.note("captures of " + text(id) + " work again");
            // Both the failure and any earlier answer are reset, so captures of the window return
            // images once more.
            s.world().capture().clearFailure(id);
            s.world().capture().setAnswer(id, sim::CaptureAnswer::images);
            return true;
        case 2: {
            const auto answer = s.any(std::vector<sim::CaptureAnswer>{
                sim::CaptureAnswer::absent, sim::CaptureAnswer::notImages,
                sim::CaptureAnswer::emptyList});
            // The answer is printed as its enum's number, which keeps the log line short but needs
            // the enum to read.
            s.note("captures of " + text(id) + " answer no image (" +
                   std::to_string(static_cast<int>(answer)) + ")");
            s.world().capture().setAnswer(id, answer);
            return true;
        }
        case 3: {
            // Latency is drawn between 0 and 300 milliseconds and stays on the window until
            // another step changes it.
            const Duration latency = s.millis(0, 300);
            s.note("captures of " + text(id) + " take " + text(latency));
            s.world().capture().setLatency(id, latency);
            return true;
        }
        default: {
            // A window in the strip is captured tile-sized: too small for its frame.
            const auto apps = s.applications(false);
            const pid_t pid = s.world().window(id)->pid;
            // The first application in the list other than the window's owner is activated, not a
            // random one; with no other application the step is declined.
            const auto other = std::ranges::find_if(apps, [pid](pid_t p) { return p != pid; });
            if (other == apps.end()) return false;
            s.note("activate " + text(*other) + " (captures of " + text(id) +
                   " come back tile-sized)");
            s.world().activate(*other);
            return true;
        }
    }
}

bool changeGrant(Swarm& s) {
    auto& permissions = s.world().permissions();
    if (s.chance(50)) {
        const bool to = !permissions.accessibilityEnabled();
        s.note(std::string(to ? "give" : "withdraw") + " the Accessibility grant");
        s.setAccessibility(to);
    } else {
        const bool to = !permissions.screenCaptureGranted();
        s.note(std::string(to ? "give" : "withdraw") + " the Screen Recording grant");
        permissions.setScreenCaptureGranted(to);
    }
    s.disturbed();
    return true;
}

// ----- the person -----

// What the panel shows: its application and the tile it belongs to.
struct Shown {
    // A pid of 0 stands for no application shown.
    pid_t pid = 0;
    std::optional<cg::CGRect> tile;
    // Tiles compare only when both sides hold one; one tile against none is unequal, and two
    // absent tiles match.
    bool operator==(const Shown& o) const {
        return pid == o.pid && tile.has_value() == o.tile.has_value() &&
               (!tile || cg::CGRectEqualToRect(*tile, *o.tile));
    }
};

Shown shown(Swarm& s) {
    // With no delegate or coordinator yet, the result is pid 0 and no tile, the same value as a
    // panel showing nothing.
    if (!s.delegate() || !s.delegate()->coordinator()) return {};
    const auto& controller = s.delegate()->coordinator()->panel();
    const auto& app = controller->currentApp();
    return {app ? app->processIdentifier() : 0, controller->currentStageAnchor()};
}

// Plays a pointer step; when it made the panel show another group, notes that group's tile
// order as the strip had it before the step. A step over the strip that ends with the panel on
// the group it showed before may have hidden and shown it again meanwhile, with the strip's
// order of then: the order is unknown after it.
template <class Move>
void pointerStep(Swarm& s, Move move, bool overTiles = false) {
    // Tiles are copied before the move so the order recorded is the strip's order from before the
    // step.
    const auto tiles = s.world().stageManager().tiles();
    const Shown before = shown(s);
    move();
    const Shown after = shown(s);
    // On an unchanged panel, an order kept from earlier stands only when the step stayed off the
    // tiles; over them it may be stale, so it is dropped.
    if (after == before) {
        if (overTiles) s.shownTileOrder.reset();
        return;
    }
    // A hidden panel, or one without a tile, keeps the previous order and time, since no new
    // group's order is known.
    if (after.pid == 0 || !after.tile) return;
    // Only a change to a shown group stamps panelShownAt, so rests on the same group keep the
    // older time.
    s.panelShownAt = s.runtime().now();
    for (const auto& t : tiles) {
        // A tile matches on both its application and its exact frame; its windows are copied as
        // the order the strip had.
        if (t.application == after.pid && cg::CGRectEqualToRect(t.frame, *after.tile)) {
            s.shownTileOrder = std::pair(t.application, t.windows);
            return;
        }
    }
    // No tile matched the shown anchor, so no order can be vouched for.
    s.shownTileOrder.reset();
}

// The visible panel's frame in global points (top-left origin).
std::optional<cg::CGRect> panelFrame(Swarm& s) {
    if (!s.visiblePanel()) return std::nullopt;
    const cg::CGRect f = s.delegate()->coordinator()->panel()->panel()->frame();
    const auto screens = platform::appkit::NSScreen::screens();
    if (!screens || screens->empty()) return std::nullopt;
    // Flips the framework's bottom-left origin with the first screen's height: a height of 900
    // with origin y 100 and height 300 gives a top at 500.
    const double h = screens->front().frame().size.height;
    return cg::CGRect{{f.origin.x, h - f.origin.y - f.size.height}, f.size};
}

bool restOnTile(Swarm& s) {
    const auto tiles = s.world().stageManager().tiles();
    if (tiles.empty()) return false;
    // Any tile of the strip may be rested on, with a rest from 20 to 1500 milliseconds at its
    // centre.
    const sim::StageTile tile = s.any(tiles);
    const Duration rest = s.millis(20, 1500);
    s.note("rest on the tile of " + text(tile.application) + " for " + text(rest));
    pointerStep(
        s, [&] { s.person().rest(cg::centre(tile.frame), rest); }, true);
    return true;
}

bool sweepStrip(Swarm& s) {
    const auto tiles = s.world().stageManager().tiles();
    // A sweep needs two tiles, one to start from and another to end on.
    if (tiles.size() < 2) return false;
    const bool down = s.chance(50);
    const cg::CGPoint from = cg::centre((down ? tiles.front() : tiles.back()).frame);
    const cg::CGPoint to = cg::centre((down ? tiles.back() : tiles.front()).frame);
    const int steps = s.pick(10, 120);
    const Duration rest = s.millis(0, 800);
    s.note(std::string("sweep the strip ") + (down ? "down" : "up") + " in " +
           std::to_string(steps) + " moves of 8ms, then rest " + text(rest));
    pointerStep(
        s,
        [&] {
            // The pointer passes steps plus one points from start to end, each held 8
            // milliseconds; with 10 steps t runs 0, 0.1 and on to 1.0, so the last point is the
            // end tile's centre. steps is at least 10, so the division never meets zero.
            for (int i = 0; i <= steps; ++i) {
                const double t = static_cast<double>(i) / steps;
                s.person().rest({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, 8ms);
            }
            s.person().rest(to, rest);
        },
        true);
    return true;
}

bool enterPanel(Swarm& s) {
    // The frame is taken before the move, in global top-left points like the pointer's positions.
    const auto frame = panelFrame(s);
    if (!frame) return false;
    const Duration rest = s.millis(50, 1500);
    s.note("enter the panel and rest " + text(rest));
    pointerStep(s, [&] {
        const cg::CGPoint at = s.world().input().pointer();
        const cg::CGPoint centre = cg::centre(*frame);
        // A stop halfway for 40 milliseconds makes the pointer cross the space between its place
        // and the panel instead of landing on the centre at once.
        s.person().rest({(at.x + centre.x) / 2, (at.y + centre.y) / 2}, 40ms);
        s.person().rest(centre, rest);
    });
    return true;
}

bool restOnCard(Swarm& s) {
    const auto number = s.visiblePanel();
    if (!number) return false;
    const auto& controller = s.delegate()->coordinator()->panel();
    // Cards are drawn from the panel's stable window order, so only windows the panel lists can be
    // picked.
    const auto& order = controller->stableWindowOrder();
    if (order.empty()) return false;
    const CGWindowID id = s.any(order);
    const Duration rest = s.millis(50, 2500);
    s.note("rest on the card of " + text(id) + " for " + text(rest));
    // Cards are reached by the tag card.<id> inside the panel's window, the same tag
    // pressCardButton and swipeOverCard use.
    pointerStep(s, [&] { (void)s.person().rest(*number, "card." + text(id), rest); });
    return true;
}

// A card of the visible panel, with the panel's number; nothing when no panel shows cards.
std::optional<std::pair<CGWindowID, CGWindowID>> anyCard(Swarm& s) {
    const auto number = s.visiblePanel();
    if (!number) return std::nullopt;
    const auto& order = s.delegate()->coordinator()->panel()->stableWindowOrder();
    if (order.empty()) return std::nullopt;
    // The first member is the panel's window number, the second the card's window.
    return std::pair(*number, s.any(order));
}

// Notes what a card's action may do to its window, for the checks' excuses: a close, a
// minimise or restore (a close or zoom of a minimised window restores it first), a new frame.
void noteCardAction(Swarm& s, CGWindowID id, bool closes, bool minimises, bool zooms) {
    const auto w = s.world().window(id);
    if (!w) return;
    const Instant now = s.runtime().now();
    // A minimised window records a minimise change even for a close or zoom, since those restore
    // it first.
    if (minimises || w->minimized) s.history().minimiseChanges[id].push_back(now);
    if (zooms) s.history().frameChanges[id].push_back(now);
    if (closes) {
        const auto p = s.world().process(w->pid);
        // The closure's flag reads the states before the action, with a missing process counting
        // as not hidden.
        s.history().closures.push_back({id, w->pid, now, (p && p->hidden) || w->minimized});
    }
}

bool pressCardButton(Swarm& s) {
    const auto card = anyCard(s);
    if (!card) return false;
    const auto [number, id] = *card;
    // Each of the three buttons is drawn evenly; the tags are built as controlButton.<button>.
    const std::string button = s.any(std::vector<std::string>{"close", "minimize", "zoom"});
    s.note("press " + button + " on the card of " + text(id));
    pointerStep(s, [&] {
        // The buttons show while the pointer rests on the card (none in the hidden style).
        if (!s.person().rest(number, "card." + text(id), 300ms)) return;
        const std::string tag = "controlButton." + button;
        if (!s.person().centreOf(number, tag)) {
            s.note("  no " + button + " button");
            return;
        }
        // The action is recorded only once the button is found, just before the click, so a
        // missing button leaves History alone.
        noteCardAction(s, id, button == "close", button == "minimize", button == "zoom");
        (void)s.person().click(number, tag);
    });
    return true;
}

bool swipeOverCard(Swarm& s) {
    const auto card = anyCard(s);
    if (!card) return false;
    const auto [number, id] = *card;
    const bool up = s.chance(50);
    // Past 30 points in sum a swipe acts: up minimises, down restores or zooms.
    const double distance = s.any(std::vector<double>{20, 40, 120, 300});
    s.note(std::string("swipe ") + (up ? "up " : "down ") + std::to_string(int(distance)) +
           " over the card of " + text(id));
    // Recorded before the swipe, whatever its distance: both directions note a minimise change and
    // a downward one also a frame change, which excuses more than a 20-point swipe does.
    noteCardAction(s, id, false, true, !up);
    pointerStep(s, [&] {
        (void)s.person().swipe(number, "card." + text(id),
                               up ? sim::SwipeDirection::up : sim::SwipeDirection::down, distance);
    });
    return true;
}

bool pointerAway(Swarm& s) {
    // The desktop point lies between 700 and 1300 across and 300 and 800 down, away from the
    // strip's tiles.
    const cg::CGPoint to{static_cast<double>(s.pick(700, 1300)),
                         static_cast<double>(s.pick(300, 800))};
    const bool click = s.chance(40);
    s.note(std::string(click ? "click" : "rest") + " on the desktop at " +
           std::to_string(int(to.x)) + "," + std::to_string(int(to.y)));
    pointerStep(s, [&] {
        s.person().rest(to, s.millis(50, 800));
        // click without arguments clicks where the pointer rests, after the rest of 50 to 800
        // milliseconds.
        if (click) s.person().click();
    });
    return true;
}

// Makes the next login-item registrations fail, or succeed again.
void failRegistration(Swarm& s, bool fails) {
    // A failure is kept for the next registrations until nullopt clears it, so every launchAtLogin
    // step sets one or the other first.
    s.world().loginItems().failRegister(
        fails ? std::optional(platform::foundation::NSError{"SMAppServiceErrorDomain", 1,
                                                            "Operation not permitted"})
              : std::nullopt);
}

bool changeSetting(Swarm& s) {
    auto& settings = vistrel::AppSettings::shared();
    // Twelve outcomes: eleven named settings and launchAtLogin as the last, each setting changed
    // straight through the shared settings object.
    switch (s.pick(0, 11)) {
        case 0: {
            const double v = s.any(std::vector<double>{0, 0.1, 0.25, 0.5, 1.0});
            s.note("set hoverDelay " + std::to_string(v));
            settings.setHoverDelay(v);
            break;
        }
        case 1: {
            const bool v = s.chance(50);
            s.note(std::string("set showMinimizedWindows ") + (v ? "on" : "off"));
            settings.setShowMinimizedWindows(v);
            break;
        }
        case 2: {
            // Integral picks are stored as doubles, so the note prints them back without a
            // fraction.
            const double v = s.pick(120, 400);
            s.note("set thumbnailWidth " + std::to_string(int(v)));
            settings.setThumbnailWidth(v);
            break;
        }
        case 3: {
            const double v = s.pick(80, 300);
            s.note("set thumbnailHeight " + std::to_string(int(v)));
            settings.setThumbnailHeight(v);
            break;
        }
        case 4: {
            const bool v = s.chance(50);
            s.note(std::string("set animationEnabled ") + (v ? "on" : "off"));
            settings.setAnimationEnabled(v);
            break;
        }
        case 5: {
            // The gap may be negative, down to -20, to exercise a preview overlapping its tile.
            const double v = s.pick(-20, 40);
            s.note("set previewVerticalGap " + std::to_string(int(v)));
            settings.setPreviewVerticalGap(v);
            break;
        }
        case 6: {
            const auto v =
                s.any(std::vector<vistrel::PanelTheme>(vistrel::AppSettings::allPanelThemes.begin(),
                                                       vistrel::AppSettings::allPanelThemes.end()));
            s.note("set panelTheme " + std::string(vistrel::AppSettings::rawValue(v)));
            settings.setPanelTheme(v);
            break;
        }
        case 7: {
            const auto v = s.any(std::vector<vistrel::WindowControlButtonStyle>(
                vistrel::AppSettings::allControlButtonStyles.begin(),
                vistrel::AppSettings::allControlButtonStyles.end()));
            s.note("set controlButtonStyle " + std::string(vistrel::AppSettings::rawValue(v)));
            settings.setControlButtonStyle(v);
            break;
        }
        case 8: {
            const bool v = s.chance(50);
            s.note(std::string("set showFullSizePreview ") + (v ? "on" : "off"));
            settings.setShowFullSizePreview(v);
            break;
        }
        case 9: {
            const double v = s.any(std::vector<double>{0.2, 0.5, 1.0, 2.0});
            s.note("set fullSizeDelay " + std::to_string(v));
            settings.setFullSizeDelay(v);
            break;
        }
        case 10: {
            // The option is drawn on seven times in ten rather than evenly, so groups are
            // previewed most of the time.
            const bool v = s.chance(70);
            s.note(std::string("set previewStageManagerGroups ") + (v ? "on" : "off"));
            settings.setPreviewStageManagerGroups(v);
            break;
        }
        default: {
            const bool v = s.chance(50);
            // Only turning launch at login on can fail: fails needs v, then a chance of 30.
            const bool fails = v && s.chance(30);
            s.note(std::string("set launchAtLogin ") + (v ? "on" : "off") +
                   (fails ? ", the registration fails" : ""));
            // The failure is set before the setter runs, so the registration the setter makes
            // meets it.
            failRegistration(s, fails);
            settings.setLaunchAtLogin(v);
            break;
        }
    }
    return true;
}

// The settings window as the person sees it: its number, its views and clicks on them.
struct SettingsWindow {
    // Both members are references: the struct lives only during one step and must not outlast the
    // swarm or its controller.
    Swarm& s;
    platform::settingswindow::SettingsWindowController& controller;

    CGWindowID number() const {
        // The window number addresses the window in every person action below.
        return static_cast<CGWindowID>(controller.window()->windowNumber());
    }
    std::optional<platform::ui::InspectedView> find(const std::string& tag) const {
        auto& host = controller.window()->contentView()->host();
        // Views are built again when needed before each search, so what is found matches the
        // window as it is drawn now.
        host.rebuildIfNeeded();
        return platform::ui::Inspector(host).find(tag);
    }
    // Moves onto the centre of a view of the window and clicks.
    void click(const platform::ui::InspectedView& view) const {
        // The view's centre is turned into a global point; when the window gives none, nothing is
        // clicked.
        const auto at = s.person().globalPoint(number(), cg::centre(view.frame()));
        if (!at) return;
        // A rest of zero moves the pointer onto the point, and click then acts where the pointer
        // is.
        s.person().rest(*at, 0ms);
        s.person().click();
    }
    void showPane(const std::string& identifier) const {
        (void)s.person().click(
            number(),
            platform::settingswindow::SettingsWindowController::toolbarItemTag(identifier));
    }
    // Clicks the text `shown` inside the view tagged `tag`; false when it is not there.
    bool clickText(const std::string& tag, const std::string& shown) const {
        const auto view = find(tag);
        // Text is searched only inside the tagged view, so the same label elsewhere in the window
        // is not clicked.
        const auto found = view ? view->findText(shown) : std::nullopt;
        if (found) click(*found);
        return found.has_value();
    }
    // Focuses the number row's field, deletes its text, types `value` and commits it with
    // Return or by showing the other pane.
    void retype(const std::string& tag, const std::string& value, bool byReturn) const {
        // A view found is good until the window's views are built again (after any input).
        const auto field = [&] {
            const auto row = find(tag);
            auto fields =
                row ? row->findKind("textField") : std::vector<platform::ui::InspectedView>{};
            return fields.empty() ? std::nullopt : std::optional(fields.front());
        };
        // The first click focuses the field; without a field in the row, nothing is typed.
        if (const auto f = field()) {
            click(*f);
        } else {
            return;
        }
        // The field is found again after the click because the click's input rebuilds the views
        // and the first one found may be gone.
        const auto f = field();
        // One backward delete per character of the field's text, so 0.35 takes four presses; no
        // field or no text means none.
        for (std::size_t n = f ? f->text().value_or("").size() : 0; n > 0; --n)
            s.person().press(platform::ui::keycode::deleteBackward);
        s.person().type(value);
        if (byReturn) {
            s.person().press(platform::ui::keycode::returnKey);
        } else {
            // Showing the other pane ends editing: general goes to preview, and any other pane to
            // general.
            showPane(controller.selectedPaneIdentifier() == "general" ? "preview" : "general");
        }
    }
};

bool changeSettingInWindow(Swarm& s) {
    namespace tag = vistrel::settingsTag;
    const SettingsWindow window{s, s.delegate()->settingsWindowController()};
    // Without a window from the controller the step is declined.
    if (!window.controller.window()) return false;
    if (!window.controller.window()->isVisible()) {
        // What the status menu's "Settings…" does.
        s.note("open the settings window");
        s.delegate()->openSettings();
        // Running until idle lets the opening finish before the clicks look for views in the
        // window.
        s.runtime().runUntilIdle();
    }
    // Six outcomes, with typing into a field drawn on two of them, so twice as often as a toggle,
    // a theme, a button style or a close.
    switch (s.pick(0, 5)) {
        case 0: {
            const auto [pane, toggle] = s.any(std::vector<std::pair<std::string, std::string>>{
                {"general", tag::animationEnabled},
                {"general", tag::showMinimizedWindows},
                {"general", tag::launchAtLogin},
                {"preview", tag::showFullSizePreview},
                {"preview", tag::showFullSizePreview}});
            // Unlike changeSetting, a failing registration may be drawn for either direction of
            // the toggle, since the current value is not read.
            const bool fails = toggle == tag::launchAtLogin && s.chance(30);
            s.note("in the settings window, toggle " + toggle +
                   (fails ? ", the registration fails" : ""));
            failRegistration(s, fails);
            window.showPane(pane);
            (void)s.person().click(window.number(), toggle);
            break;
        }
        case 1: {
            const auto theme =
                s.any(std::vector<vistrel::PanelTheme>(vistrel::AppSettings::allPanelThemes.begin(),
                                                       vistrel::AppSettings::allPanelThemes.end()));
            // The theme is picked by the label the pane shows for it, so the click goes through
            // the same text the person would read.
            const std::string label = vistrel::PreviewSettingsPane::themeOptionLabel(theme);
            s.note("in the settings window, pick the " + label + " theme");
            window.showPane("preview");
            (void)window.clickText(tag::panelTheme, label);
            break;
        }
        case 2: {
            const auto style = s.any(std::vector<vistrel::WindowControlButtonStyle>(
                vistrel::AppSettings::allControlButtonStyles.begin(),
                vistrel::AppSettings::allControlButtonStyles.end()));
            const std::string label = vistrel::PreviewSettingsPane::buttonStyleOptionLabel(style);
            s.note("in the settings window, pick the " + label + " buttons");
            window.showPane("preview");
            const auto picker = window.find(tag::controlButtonStyle);
            const auto button = picker ? picker->find("popUpButton") : std::nullopt;
            // Without the picker or its pop-up button nothing is clicked, but the step still
            // counts as played.
            if (!button) break;
            window.click(*button);
            // When the label is not in the menu, Escape closes the open menu so it does not
            // swallow later input.
            if (!s.person().chooseMenuItem(label)) s.person().press(platform::ui::keycode::escape);
            break;
        }
        case 3:
        case 4: {
            struct Row {
                const char* pane;
                const char* tag;
                std::vector<std::string> values;
            };
            // Values include text that is not a number and numbers outside what changeSetting
            // sets: abc, -2, 90, 9999, x and 5.
            const Row row = s.any(std::vector<Row>{
                {"general", tag::hoverDelay, {"0", "0.1", "0.35", "1", "abc", "-2"}},
                {"preview", tag::thumbnailWidth, {"120", "250", "400", "90", "9999"}},
                {"preview", tag::thumbnailHeight, {"80", "160", "300", "x"}},
                {"preview", tag::fullSizeDelay, {"0.2", "0.5", "1.5", "5"}},
                {"preview", tag::previewVerticalGap, {"-20", "0", "12", "40"}}});
            const std::string value = s.any(row.values);
            const bool byReturn = s.chance(60);
            s.note(std::string("in the settings window, type ") + value + " into " + row.tag +
                   (byReturn ? ", Return" : ", then change panes"));
            window.showPane(row.pane);
            window.retype(row.tag, value, byReturn);
            break;
        }
        default:
            s.note("close the settings window");
            (void)s.person().pressCloseButton(window.number());
            break;
    }
    return true;
}

bool closeOnboarding(Swarm& s) {
    const auto& window = s.delegate()->onboardingWindow();
    // The onboarding window only takes part while it exists and is visible; otherwise the step is
    // declined.
    if (!window || !window->isVisible()) return false;
    s.note("close the onboarding window");
    s.person().pressCloseButton(static_cast<CGWindowID>(window->windowNumber()));
    return true;
}

// Weights add up to 69; the seven pointer steps carry 28 of them, so pointer steps are about two
// draws in five.
constexpr std::array kSteps{
    StepKind{"launch an application", 3, launch},
    StepKind{"quit an application", 2, quit},
    StepKind{"open a window", 4, openWindow},
    StepKind{"close a window", 3, closeWindow},
    StepKind{"move or resize a window", 3, moveOrResize},
    StepKind{"retitle a window", 2, retitle},
    StepKind{"minimise or restore a window", 3, minimiseOrRestore},
    StepKind{"hide or show an application", 2, hideOrShow},
    StepKind{"activate an application", 3, activate},
    StepKind{"change Spaces", 1, changeSpace},
    StepKind{"sleep and wake", 1, sleepAndWake},
    StepKind{"lock or unlock the screen", 1, lockOrUnlock},
    StepKind{"stop answering for a while", 1, hangFor},
    StepKind{"a capture fault", 2, captureFault},
    StepKind{"withdraw or give a grant", 1, changeGrant},
    StepKind{"change a setting", 3, changeSetting},
    StepKind{"change a setting in the settings window", 3, changeSettingInWindow},
    StepKind{"close the onboarding window", 3, closeOnboarding},
    StepKind{"rest on a tile", 8, restOnTile},
    StepKind{"sweep the strip", 3, sweepStrip},
    StepKind{"enter the panel", 4, enterPanel},
    StepKind{"rest on a card", 4, restOnCard},
    StepKind{"press a card's button", 3, pressCardButton},
    StepKind{"swipe over a card", 3, swipeOverCard},
    StepKind{"move away or click the desktop", 3, pointerAway},
};

void playOneStep(Swarm& swarm) {
    // The sum is worked out on every call from the table, so a new kind or weight needs no other
    // change.
    const int total = std::accumulate(kSteps.begin(), kSteps.end(), 0,
                                      [](int sum, const StepKind& k) { return sum + k.weight; });
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Draws walk the table subtracting weights until the draw is no longer above zero: 1 to 3
        // give launch, 4 and 5 give quit, 6 to 9 openWindow.
        int draw = swarm.pick(1, total);
        for (const StepKind& kind : kSteps) {
            draw -= kind.weight;
            if (draw > 0) continue;
            // A declined kind ends this attempt and draws again; after eight declined draws the
            // step plays nothing.
            if (kind.play(swarm)) return;
            break;
        }
    }
}

}  // namespace

void playStep(Swarm& swarm) {
    // The setting is read before and after the step, so a change by either changeSetting or the
    // settings window is stamped with the clock after the step.
    const bool minimisedShown = vistrel::AppSettings::shared().showMinimizedWindows();
    playOneStep(swarm);
    if (vistrel::AppSettings::shared().showMinimizedWindows() != minimisedShown)
        swarm.minimisedSettingChange = swarm.runtime().now();
}

}  // namespace swarm
