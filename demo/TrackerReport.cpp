/*
 * Runs a scripted desktop session against the window tracker and reports what it published. The
 * tracker is made, subscribed and started on the main queue; its events go into a mutex-guarded
 * log stamped with time since start, alongside notes for each scripted step. The script then
 * changes the simulated machine in order, with sleeps between steps so that the tracker sees each
 * change. Finally the tracker's store is compared with a separate discovery of every regular
 * application, and only then are tracking stopped and the subscription cancelled on the main
 * queue.
 */
#include "demo/TrackerReport.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "demo/TextTable.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/Continuation.h"
#include "platform/runtime/Sleep.h"
#include "sim/World.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/tracking/ProcessWatcher.h"
#include "vexilo/tracking/WindowTracker.h"

namespace demo {

namespace {

namespace rt = platform::runtime;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using rt::Task;

// Runs `body` on the main queue, where the tracker and its process watcher live.
Task<void> onMain(std::function<void()> body) {
    // The continuation is resumed only after `body` has run on the main queue, so the awaiting
    // task goes on only once the body is done.
    auto start = [body = std::move(body)](rt::Continuation<void> continuation) mutable {
        rt::mainQueue().async([continuation, body = std::move(body)]() mutable {
            body();
            continuation.resume();
        });
    };
    co_await rt::withContinuation<void>("trackerReport", std::move(start));
}

std::string paddedSeconds(rt::Duration d) {
    char text[32];
    // Seven wide with three decimals, so 2.5 seconds prints as "  2.500s" and the columns line up.
    std::snprintf(text, sizeof text, "%7.3fs", std::chrono::duration<double>(d).count());
    return text;
}

// The events as they are published, with their virtual time; any thread.
class EventLog {
  public:
    explicit EventLog(rt::Instant start) : start_(start) {}
    void add(const vexilo::WindowEvent& event) {
        // The line is formatted before locking, so the lock covers only the append.
        std::string line = paddedSeconds(rt::now() - start_) + "  " + describe(event);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void note(const std::string& action) {
        std::lock_guard lock(mutex_);
        lines_.push_back(paddedSeconds(rt::now() - start_) + "  -- " + action);
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& line : lines_) out += "  " + line + "\n";
        return out;
    }

  private:
    static std::string title(const vexilo::CapturedWindow& w) {
        return "\"" + w.title().value_or("") + "\"" + (w.isMinimized() ? " minimised" : "") +
               (w.isOwnerHidden() ? " hidden" : "");
    }
    static std::string describe(const vexilo::WindowEvent& event) {
        if (const auto* e = std::get_if<vexilo::WindowAppeared>(&event)) {
            return "windowAppeared " + std::to_string(e->window.id()) + " " + title(e->window);
        }
        if (const auto* e = std::get_if<vexilo::WindowChanged>(&event)) {
            return "windowChanged " + std::to_string(e->window.id()) + " " + title(e->window);
        }
        if (const auto* e = std::get_if<vexilo::WindowDisappeared>(&event)) {
            return "windowDisappeared " + std::to_string(e->id);
        }
        if (const auto* e = std::get_if<vexilo::PreviewCaptured>(&event)) {
            return "previewCaptured " + std::to_string(e->id);
        }
        // Any alternative not matched above is printed under this name.
        return "notificationBannerChanged";
    }

    const rt::Instant start_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
};

// The first running application with that bundle identifier, or nothing when none is running.
std::optional<pid_t> pidOf(const std::string& bundleID) {
    for (const auto& app : platform::appkit::NSWorkspace::shared().runningApplications()) {
        if (app->bundleIdentifier() == bundleID) return app->processIdentifier();
    }
    return std::nullopt;
}

struct Shown {
    std::string title;
    std::string state;
};

std::string stateOf(const vexilo::CapturedWindow& w) {
    // A minimised, hidden window at 10,20 sized 800 by 600 gives "10,20 800x600 minimised,
    // hidden".
    std::string state = w.isMinimized() ? "minimised" : "";
    if (w.isOwnerHidden()) state += state.empty() ? "hidden" : ", hidden";
    const auto& b = w.bounds();
    char frame[64];
    std::snprintf(frame, sizeof frame, "%.0f,%.0f %.0fx%.0f", b.origin.x, b.origin.y, b.size.width,
                  b.size.height);
    return std::string(frame) + (state.empty() ? "" : " " + state);
}

// The store beside a fresh discovery, one row per window, and whether they are the same.
Task<std::string> compare(std::shared_ptr<vexilo::WindowTracker> tracker) {
    // Keyed by window id, so the rows come out in ascending id order.
    std::map<cg::CGWindowID, Shown> stored, found;
    for (const auto& w : tracker->repository()->allWindows()) {
        stored[w.id()] = {w.title().value_or(""), stateOf(w)};
    }
    // Given a new repository of its own, so the discovery's results are not read from the
    // tracker's store.
    const vexilo::WindowDiscovery discovery{std::make_shared<vexilo::WindowRepository>(), {}, {}};
    for (const auto& app : vexilo::ProcessWatcher::regularApplications()) {
        auto records = co_await discovery.discover(app);
        for (const auto& w : records) found[w.id()] = {w.title().value_or(""), stateOf(w)};
    }
    std::map<cg::CGWindowID, bool> ids;
    // Every id seen on either side gets a row, so a window that only one side knows shows "-" on
    // the other.
    for (const auto& [id, s] : stored) ids[id] = true;
    for (const auto& [id, s] : found) ids[id] = true;
    TextTable table({"window", "store", "fresh discovery", ""});
    bool identical = true;
    for (const auto& [id, unused] : ids) {
        const auto s = stored.find(id);
        const auto f = found.find(id);
        const std::string left = s == stored.end() ? "-" : s->second.title + " " + s->second.state;
        const std::string right = f == found.end() ? "-" : f->second.title + " " + f->second.state;
        // Compares the whole text, title and state together, so a differing frame or state flags
        // the row as differing too.
        const bool same = left == right;
        identical = identical && same;
        table.addRow({std::to_string(id), left, right, same ? "" : "DIFFERS"});
    }
    co_return table.render("  ") +
        "Store and fresh discovery: " + (identical ? "identical" : "differ") + "\n";
}

}  // namespace

Task<std::string> trackerReport(sim::World& world, rt::Duration machineSleep, bool realtime) {
    sim::World* machine = &world;
    // Taken before tracking starts, so the start-up scan's events get small times.
    auto log = std::make_shared<EventLog>(rt::now());
    std::shared_ptr<vexilo::WindowTracker> tracker;
    rt::Subscription subscription;
    co_await onMain([&] {
        tracker = vexilo::WindowTracker::create();
        // Subscribed before `startTracking`, so the events of the start-up scan are logged too.
        subscription = tracker->events().subscribe(
            [log](const vexilo::WindowEvent& event) { log->add(event); });
        tracker->startTracking();
    });
    co_await rt::sleep(2s);
    log->note("start-up scan done");

    const auto notes = pidOf("com.vistrel.demo.notes");
    const auto terminal = pidOf("com.vistrel.demo.terminal");
    // Both applications must already be running on the machine; without either one, the report is
    // this single line.
    if (!notes || !terminal) co_return "Tracker: the scenario lacks Notes or Terminal\n";

    log->note("Notes opens \"Draft to Ana\"");
    const auto draft = machine->openWindow(*notes, {.title = "Draft to Ana"});
    co_await rt::sleep(500ms);
    log->note("it is moved, then retitled");
    machine->moveWindow(draft, {420, 180});
    co_await rt::sleep(500ms);
    machine->setTitle(draft, "Re: lunch on Friday");
    co_await rt::sleep(500ms);
    log->note("it is minimised");
    machine->minimize(draft);
    co_await rt::sleep(500ms);
    log->note("Terminal is hidden, then shown");
    machine->hide(*terminal);
    co_await rt::sleep(500ms);
    machine->unhide(*terminal);
    co_await rt::sleep(500ms);
    log->note("Calendar launches with five windows");
    const pid_t calendar =
        machine->launchApp({.name = "Calendar", .bundleID = "com.vistrel.demo.calendar"});
    std::vector<cg::CGWindowID> days;
    for (const char* title : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}) {
        days.push_back(machine->openWindow(calendar, {.title = title}));
    }
    co_await rt::sleep(1s);
    // Truncated to whole minutes: 90 seconds prints as 1 minute, and under a minute no length is
    // printed.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(machineSleep).count();
    log->note("the machine sleeps" +
              (minutes > 0 ? " for " + std::to_string(minutes) + " minutes" : std::string()) +
              "; a window is retitled just before");
    // Retitled right before the sleep, so the change is pending when the machine goes to sleep.
    machine->setTitle(draft, "Re: lunch on Friday (sent)");
    // Timers due during the sleep run before the wake, per `afterDueTimers`.
    machine->power().sleepMachine(machineSleep, sim::WakeOrder::afterDueTimers);
    log->note("the machine has woken: cool-down, canary, then a full scan");
    co_await rt::sleep(3s);
    log->note("Calendar closes four windows at once (a destroy burst)");
    // Closes every window but the last, the one titled "Friday", in one go.
    for (std::size_t i = 0; i + 1 < days.size(); ++i) machine->closeWindow(days[i]);
    co_await rt::sleep(2s);
    log->note("Calendar quits");
    machine->quit(calendar);
    co_await rt::sleep(1s);

    // Compared while the tracker still runs, so the store holds its latest state.
    auto comparison = co_await compare(tracker);
    // Stopped before the subscription is cancelled, both on the main queue where the tracker
    // lives.
    co_await onMain([&] {
        tracker->stopTracking();
        subscription.cancel();
    });
    // `realtime` changes only this label; the times come from the runtime's clock either way.
    co_return "Window tracker: events as published (" + std::string(realtime ? "real" : "virtual") +
        " time since tracking started)\n" + log->text() +
        "\nThe store beside a fresh discovery:\n" + comparison;
}

}  // namespace demo
