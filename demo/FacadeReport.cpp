/*
 * Keeps a time-stamped timeline of the live desktop as seen through the library's shared facade.
 * The constructor subscribes to window events and to the library's log, then starts the library
 * and badge polling. Each event, each kept log line and each badge change ends up in `note`, which
 * appends to `lines_` under `mutex_`. The coroutine helpers look windows up through the facade
 * before closing a window or quitting an application. `finish` stops the library and returns the
 * text, and the destructor silences the log and stops every badge watch.
 */
#include "demo/FacadeReport.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <variant>

#include "platform/appkit/NSRunningApplication.h"
#include "vexilo/discovery/WindowManipulationError.h"

namespace demo {

namespace rt = platform::runtime;
using vexilo::Vexilo;

namespace {

// `std::visit` needs the visitor to accept every alternative of `WindowEvent`, so a new event kind
// fails to compile until it gets an overload here.
std::string describe(const vexilo::WindowEvent& event) {
    struct Describe {
        std::string window(const vexilo::CapturedWindow& w) const {
            // The window's id and quoted title, with empty quotes when the title is absent.
            return std::to_string(w.id()) + " \"" + w.title().value_or("") + "\"";
        }
        std::string operator()(const vexilo::WindowAppeared& e) const {
            return "windowAppeared " + window(e.window);
        }
        std::string operator()(const vexilo::WindowDisappeared& e) const {
            return "windowDisappeared " + std::to_string(e.id);
        }
        std::string operator()(const vexilo::WindowChanged& e) const {
            return "windowChanged " + window(e.window);
        }
        std::string operator()(const vexilo::PreviewCaptured& e) const {
            return "previewCaptured " + std::to_string(e.id);
        }
        std::string operator()(const vexilo::NotificationBannerChanged&) const {
            return "notificationBannerChanged";
        }
    };
    return std::visit(Describe{}, event);
}

// Returns a copy of the first window in list order whose title equals `title`; a window without a
// title never matches, because an empty optional compares unequal to any string.
std::optional<vexilo::CapturedWindow> windowTitled(const std::vector<vexilo::CapturedWindow>& all,
                                                   const std::string& title) {
    for (const auto& w : all) {
        if (w.title() == title) return w;
    }
    return std::nullopt;
}

}  // namespace

// Shared by a watch and its queued callbacks: `last` is the badge text read at the latest arming,
// and `stopped` lets a callback still on the main queue do nothing once the report is destroyed.
struct FacadeReport::BadgeWatch {
    pid_t pid = 0;
    std::shared_ptr<vexilo::AppWindowState> state;
    std::optional<std::string> last;
    platform::observation::ObservationTracking tracking;
    bool stopped = false;
};

// `start_` is the zero of every stamp that `note` writes.
FacadeReport::FacadeReport() : library_(Vexilo::shared()), start_(rt::now()) {
    events_ = library_->events().subscribe(
        [this](const vexilo::WindowEvent& event) { note(describe(event)); });
    // Logging is switched on and the handler installed before `start()`, so lines logged while the
    // library starts already pass through the filter below.
    Vexilo::setLoggingEnabled(true);
    Vexilo::setLogHandler([this](std::string_view, std::string_view message,
                                 std::optional<std::string_view> details) {
        const std::string text(message);
        // Only badge-poll and ignored-app lines are kept; their details, when present, are added
        // in parentheses.
        if (text.starts_with("Badge poll found") || text.starts_with("App ignored")) {
            note("log: " + text + (details ? " (" + std::string(*details) + ")" : ""));
        }
    });
    library_->start();
    library_->startBadgePolling();
}

// The log handler captures `this`, so it is cleared first to keep it from reaching a destroyed
// report.
FacadeReport::~FacadeReport() {
    Vexilo::setLogHandler({});
    Vexilo::setLoggingEnabled(false);
    for (auto& watch : badges_) {
        watch->stopped = true;
        watch->tracking.cancel();
    }
}

void FacadeReport::note(const std::string& line) {
    // For example, 1.5 s after the start gives the stamp "  +  1.500s  " (width 7, three
    // decimals).
    const double seconds = std::chrono::duration<double>(rt::now() - start_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "  +%7.3fs  ", seconds);
    // The stamp is built outside the lock; the lock covers only the append, because events, log
    // lines and badge callbacks can all call `note`.
    std::lock_guard lock(mutex_);
    lines_.push_back(stamp + line);
}

std::string FacadeReport::nameOf(pid_t pid) {
    auto app = platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    return app ? app->localizedName().value_or("?") : "?";
}

// `badges_` owns the watch; the callbacks hold it only weakly, so they cannot extend its life.
void FacadeReport::followBadge(pid_t pid) {
    auto watch = std::make_shared<BadgeWatch>();
    watch->pid = pid;
    watch->state = library_->appStateFor(pid);
    badges_.push_back(watch);
    armBadgeWatch(watch);
}

// The apply closure reads `badgeText()` and stores it in `last`, so that read is what is tracked.
// The change closure is told during the change and re-arms from the main queue, which keeps the
// watch following every later change.
void FacadeReport::armBadgeWatch(const std::shared_ptr<BadgeWatch>& watch) {
    std::weak_ptr<BadgeWatch> weak = watch;
    watch->tracking = platform::observation::ObservationTracking::track(
        [watch] { watch->last = watch->state->badgeText(); },
        [this, weak] {
            // Told inside the change: read the new badge once it has been made.
            rt::mainQueue().async([this, weak] {
                // Returns when the watch is gone or the report has marked it stopped.
                auto w = weak.lock();
                if (!w || w->stopped) return;
                // Re-arming re-reads `last`, so comparing it with `before` shows a real change.
                // For example, none then "3" gives `badge of Mail: "3"`, plus "(count N)" when
                // `badgeCount()` has a value.
                const auto before = w->last;
                armBadgeWatch(w);
                if (w->last != before) {
                    const auto count = w->state->badgeCount();
                    note("badge of " + nameOf(w->pid) + ": " +
                         (w->last ? "\"" + *w->last + "\"" : std::string("none")) +
                         (count ? " (count " + std::to_string(*count) + ")" : ""));
                }
            });
        });
}

// No line is noted if the process is no longer running.
rt::Task<void> FacadeReport::listWindows(pid_t pid) {
    auto app = platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    if (!app) co_return;
    auto query = library_->windowsFor(app);
    auto windows = co_await std::move(query);
    std::string line = "windows(for: " + nameOf(pid) + "):";
    for (const auto& w : windows) line += " \"" + w.title().value_or("") + "\"";
    note(line);
}

// Looks the window up again by title. When it is missing, nothing is noted; a failure from a
// `WindowManipulationError` reads "close button not found", and any other error reads just "close
// failed".
rt::Task<void> FacadeReport::closeWindow(pid_t pid, std::string title) {
    auto query = library_->windowsForPID(pid);
    auto windows = co_await std::move(query);
    auto window = windowTitled(windows, title);
    if (!window) co_return;
    note("closeWindow \"" + title + "\"");
    auto close = library_->closeWindow(*window);
    auto closed = co_await std::move(close);
    if (!closed) {
        const auto* error = std::get_if<vexilo::WindowManipulationError>(&closed.error());
        note("  close failed" + std::string(error ? ": close button not found" : ""));
    }
}

// Notes the request and returns once it is made. Whether the application actually quits shows only
// through later window events and log lines.
rt::Task<void> FacadeReport::quit(pid_t pid, std::string title, Vexilo::QuitMode mode,
                                  double timeout) {
    auto query = library_->windowsForPID(pid);
    auto windows = co_await std::move(query);
    auto window = windowTitled(windows, title);
    if (!window) co_return;
    note(std::string(mode == Vexilo::QuitMode::terminate ? "quitApplication" : "force quit") + " " +
         nameOf(pid));
    library_->quitApplication(*window, mode, timeout);
}

// Stopping the library and cancelling the subscription before the text is built keeps further
// window events out of it. The lock still guards against a log or badge callback writing at the
// same time.
std::string FacadeReport::finish() {
    library_->stop();
    events_.cancel();
    std::lock_guard lock(mutex_);
    std::string text = "Live desktop through Vexilo::shared() (times since the library started)\n";
    for (const auto& line : lines_) text += line + "\n";
    return text;
}

}  // namespace demo
