/*
 * Collects a timeline from the script and from two watchers. The accessibility manager's events
 * are named by application and window. The process watcher's events also start watching each
 * launched application and stop watching a terminated one half a second later. Rows and the
 * pid-to-name map share one mutex, and render() prints the rows as a table stamped in seconds
 * since start_.
 */
#include "demo/LiveTimeline.h"

#include <chrono>
#include <cstdio>

#include "demo/TextTable.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/String.h"
#include "platform/runtime/Executor.h"

namespace demo {

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;

// The window a notification named, as "1004 \"Title\"", through the accessibility interface;
// a window that is gone answers no more.
std::string windowText(const ax::AXUIElementRef& element) {
    if (!element) return "-";
    platform::cg::CGWindowID id = 0;
    // A window that no longer yields an id answers "(gone)"; the title is appended only when the
    // read succeeds and gives a string.
    if (ax::_AXUIElementGetWindow(element, &id) != ax::kAXErrorSuccess) return "(gone)";
    cf::TypeRef title;
    std::string text = std::to_string(id);
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXTitleAttribute, &title) ==
        ax::kAXErrorSuccess) {
        if (auto s = cf::cast<cf::String>(title)) text += " \"" + s->value() + "\"";
    }
    return text;
}

std::string sinceStart(platform::runtime::Duration d) {
    char buffer[32];
    // Three decimals, e.g. 1.5 s reads "+1.500 s".
    std::snprintf(buffer, sizeof buffer, "+%.3f s", std::chrono::duration<double>(d).count());
    return buffer;
}

}  // namespace

LiveTimeline::LiveTimeline() : manager_(vexilo::AccessibilityWatcherManager::create()) {
    // Both subscriptions exist before the initial watches at the end of the constructor.
    accessibilityEvents_ =
        manager_->events().subscribe([this](const vexilo::AccessibilityWatcherManager::Event& e) {
            add({platform::runtime::now(), "accessibility",
                 std::string(vexilo::toString(e.second.kind())), nameOf(e.first),
                 windowText(e.second.element())});
        });
    processes_ = vexilo::ProcessWatcher::make();
    processEvents_ = processes_->events().subscribe([this](const vexilo::ProcessEvent& e) {
        using Kind = vexilo::ProcessEvent::Kind;
        // A launched application is watched before its row is added, so nameOf already knows it
        // for later accessibility rows.
        if (e.kind() == Kind::applicationLaunched) watch(e.application());
        add({platform::runtime::now(), "process", std::string(vexilo::toString(e.kind())),
             e.kind() == Kind::spaceChanged ? "-"
             : e.application()              ? e.application()->localizedName().value_or("?")
                                            : nameOf(e.pid()),
             "-"});
        // Half a second later, so that the last notifications of its windows still arrive.
        if (e.kind() == Kind::applicationTerminated) {
            platform::runtime::mainQueue().asyncAfter(
                std::chrono::milliseconds(500), [weak = std::weak_ptr(manager_), pid = e.pid()] {
                    if (auto manager = weak.lock()) manager->unwatch(pid);
                });
        }
    });
    for (const auto& app : vexilo::ProcessWatcher::regularApplications()) watch(app);
}

void LiveTimeline::watch(const vexilo::ProcessWatcher::Application& application) {
    {
        std::lock_guard lock(mutex_);
        // The name is stored under the lock, and the lock is released before the manager is asked
        // to watch.
        names_[application->processIdentifier()] = application->localizedName().value_or("?");
    }
    manager_->watch(application->processIdentifier());
}

std::string LiveTimeline::nameOf(pid_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = names_.find(pid);
    return it == names_.end() ? "pid " + std::to_string(pid) : it->second;
}

LiveTimeline::~LiveTimeline() {
    // Subscriptions are cancelled first, so no callback adds rows or new watches while the
    // watchers stop.
    processEvents_.cancel();
    accessibilityEvents_.cancel();
    manager_->stopAll();
    processes_->stop();
}

void LiveTimeline::note(const std::string& step) {
    add({platform::runtime::now(), "script", step, "", ""});
}

void LiveTimeline::add(Row row) {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(row));
}

std::string LiveTimeline::render() const {
    TextTable table({"time", "source", "event", "application", "window"});
    // The lock is held for the whole walk, so rows added meanwhile wait until the table is built.
    std::lock_guard lock(mutex_);
    for (const auto& row : rows_) {
        table.addRow(
            {sinceStart(row.at - start_), row.source, row.event, row.application, row.window});
    }
    return table.render("  ");
}

}  // namespace demo
