/*
 * Computes the difference between two window sets of one process. Each set is first indexed by its
 * first record per id, and the removed ids and modified records come from those two indexes. Added
 * records come from a walk over the new set itself. Title comparison normalises Unicode only when
 * the bytes differ.
 */
#include "vexilo/discovery/ChangeReport.h"

#include <unordered_map>

#include "platform/foundation/UnicodeText.h"

namespace vexilo {

namespace {

using platform::cg::CGWindowID;
using FirstByID = std::unordered_map<CGWindowID, const CapturedWindow*>;

// Maps each id to the first record met while iterating, because try_emplace ignores later
// duplicates. The pointers refer into `windows` and are valid only while it lives.
FirstByID firstRecordByID(const WindowSet& windows) {
    FirstByID first;
    first.reserve(windows.size());
    for (const CapturedWindow& window : windows) first.try_emplace(window.id(), &window);
    return first;
}

}  // namespace

bool visiblePropertiesDiffer(const CapturedWindow& before, const CapturedWindow& after) {
    return !optionalTextsEqual(before.title(), after.title()) ||
           before.isMinimized() != after.isMinimized() ||
           before.isFullscreen() != after.isFullscreen() ||
           before.isOwnerHidden() != after.isOwnerHidden() ||
           !platform::cg::CGRectEqualToRect(before.bounds(), after.bounds());
}

const ChangeReport& ChangeReport::empty() {
    // A function-local static, built once on first call, with initialisation the language makes
    // thread-safe.
    static const ChangeReport report;
    return report;
}

bool optionalTextsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    // Identical bytes are the same characters; only different bytes need normalising.
    return *a == *b || platform::foundation::canonicallyEqual(*a, *b);
}

ChangeReport computeChangeReport(const WindowSet& oldWindows, const WindowSet& newWindows) {
    const FirstByID oldFirst = firstRecordByID(oldWindows);
    const FirstByID newFirst = firstRecordByID(newWindows);

    std::unordered_set<CGWindowID> removed;
    for (const auto& [id, record] : oldFirst) {
        if (!newFirst.contains(id)) removed.insert(id);
    }
    WindowSet added;
    // Walks every record rather than the index, so each record of a new id is offered to `added`,
    // where modified takes only the first.
    for (const CapturedWindow& window : newWindows) {
        if (!oldFirst.contains(window.id())) added.insert(window);
    }
    WindowSet modified;
    for (const auto& [id, after] : newFirst) {
        const auto before = oldFirst.find(id);
        if (before != oldFirst.end() && visiblePropertiesDiffer(*before->second, *after)) {
            modified.insert(*after);
        }
    }
    return ChangeReport(std::move(added), std::move(removed), std::move(modified));
}

}  // namespace vexilo
