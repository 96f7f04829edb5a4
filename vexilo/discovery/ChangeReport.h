// What a change of one process's window set amounts to: the windows that appeared, the ids that
// went away and the windows whose visible properties changed. The store answers one for every
// merge, and the tracker turns it into window events.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "platform/cg/CGWindow.h"
#include "vexilo/discovery/WindowSet.h"

namespace vexilo {

class ChangeReport {
  public:
    ChangeReport() = default;
    ChangeReport(WindowSet added, std::unordered_set<platform::cg::CGWindowID> removed,
                 WindowSet modified)
        : added_(std::move(added)), removed_(std::move(removed)), modified_(std::move(modified)) {}

    // Records of the new state whose id was not in the old state.
    const WindowSet& added() const { return added_; }
    // Ids of the old state that are not in the new state.
    const std::unordered_set<platform::cg::CGWindowID>& removed() const { return removed_; }
    // New records of ids in both states whose visible properties changed.
    const WindowSet& modified() const { return modified_; }

    bool hasChanges() const { return !added_.empty() || !removed_.empty() || !modified_.empty(); }

    // The report with three empty sets, made once.
    static const ChangeReport& empty();

  private:
    WindowSet added_;
    std::unordered_set<platform::cg::CGWindowID> removed_;
    WindowSet modified_;
};

// The report that turns `oldWindows` into `newWindows`. For an id in both, the first record met
// in each set is compared: title (as Unicode text; absent equals only absent), minimised,
// full-screen, owner-hidden and bounds. No other field makes a modification.
ChangeReport computeChangeReport(const WindowSet& oldWindows, const WindowSet& newWindows);

// Whether `after` differs from `before` in what the report calls a modification.
bool visiblePropertiesDiffer(const CapturedWindow& before, const CapturedWindow& after);

// Title equality of the change report: two absent texts are equal, absent and present differ,
// two present texts are compared as Unicode text (canonically equivalent texts are equal).
bool optionalTextsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace vexilo
