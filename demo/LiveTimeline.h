// The live part of the demo: the library's process watcher and accessibility watchers follow
// the desktop while a script changes it, and every event they report is written down with its
// virtual time, beside the script's own steps. It reaches the desktop through the library and
// the stand-ins only; the script (LiveScript.h) drives the simulated machine.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Subscription.h"
#include "vexilo/tracking/AccessibilityWatcherManager.h"
#include "vexilo/tracking/ProcessWatcher.h"

namespace demo {

class LiveTimeline {
  public:
    // Starts the watchers, on the main thread: every regular application is watched, and each
    // one that the process watcher reports launched; a terminated one is no longer watched.
    LiveTimeline();
    ~LiveTimeline();

    // A step of the script, at the current time.
    void note(const std::string& step);
    // The timeline as a table.
    std::string render() const;

  private:
    struct Row {
        platform::runtime::Instant at;
        std::string source, event, application, window;
    };
    void add(Row row);
    void watch(const vexilo::ProcessWatcher::Application& application);
    std::string nameOf(pid_t pid) const;

    const platform::runtime::Instant start_ = platform::runtime::now();
    std::shared_ptr<vexilo::AccessibilityWatcherManager> manager_;
    std::shared_ptr<vexilo::ProcessWatcher> processes_;
    platform::runtime::Subscription processEvents_, accessibilityEvents_;
    mutable std::mutex mutex_;
    std::vector<Row> rows_;               // guarded by mutex_, like names_
    std::map<pid_t, std::string> names_;  // of the applications watched
};

}  // namespace demo
