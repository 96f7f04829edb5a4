/*
 * Each single-record edit finds its record through matchWindow or firstWindowWithID, builds a
 * changed copy and swaps it into the set by erasing the old record and inserting the copy, so no
 * record is changed in place. Title, geometry and touch edits rebuild the record from its Fields
 * through withFields, which puts the preview back; the minimised edit copies the whole record.
 * windowsWithOwnerHidden rebuilds the set as a whole.
 */
#include "vexilo/tracking/WindowSetEdits.h"

#include <utility>

#include "platform/cf/Object.h"
#include "platform/cg/CGDisplay.h"

namespace vexilo {

namespace {

// The preview and its timestamp are copied from the source onto the record built from `fields`,
// which is how these edits keep them.
CapturedWindow withFields(const CapturedWindow& window, CapturedWindow::Fields fields) {
    CapturedWindow copy(std::move(fields));
    copy.setCachedPreview(window.cachedPreview());
    copy.setPreviewTimestamp(window.previewTimestamp());
    return copy;
}

// Replaces `matched` (a record of `windows`) by `replacement`.
void replace(WindowSet& windows, const CapturedWindow* matched, CapturedWindow replacement) {
    // `matched` points into `windows`, so it is used for the lookup before the erase invalidates
    // it; `replacement` is already a separate value by then.
    windows.erase(windows.find(*matched));
    windows.insert(std::move(replacement));
}

template <class Change>
void editMatched(WindowSet& windows, const WindowRef& ref, Change change) {
    // `change(*matched)` is evaluated as an argument before `replace` erases the record it reads.
    const CapturedWindow* matched = matchWindow(windows, ref);
    if (!matched) return;
    replace(windows, matched, change(*matched));
}

}  // namespace

const CapturedWindow* matchWindow(const WindowSet& windows, const WindowRef& ref) {
    // The window number is preferred; when a number is given but no record has it, the element
    // comparison still runs.
    if (ref.number) {
        if (const CapturedWindow* byNumber = firstWindowWithID(windows, *ref.number)) {
            return byNumber;
        }
    }
    if (!ref.element) return nullptr;
    for (const CapturedWindow& window : windows) {
        // Records without an element are skipped, since CFEqual needs two non-null references.
        if (window.axElement() && platform::cf::CFEqual(window.axElement(), ref.element)) {
            return &window;
        }
    }
    return nullptr;
}

// A plain copy of the whole record, so the preview survives without withFields.
CapturedWindow copyWithMinimized(const CapturedWindow& window, bool minimized) {
    CapturedWindow copy = window;
    copy.setIsMinimized(minimized);
    return copy;
}

CapturedWindow copyWithTitle(const CapturedWindow& window, std::string title) {
    CapturedWindow::Fields fields = window.fields();
    fields.title = std::move(title);
    return withFields(window, std::move(fields));
}

CapturedWindow copyWithGeometry(const CapturedWindow& window, platform::cg::CGRect frame,
                                std::optional<bool> fullScreen, platform::runtime::Date now) {
    CapturedWindow::Fields fields = window.fields();
    fields.bounds = frame;
    if (fullScreen) fields.isFullscreen = *fullScreen;
    platform::cg::CGDirectDisplayID display = 0;
    std::uint32_t count = 0;
    // At most one display is asked for, so a frame spanning two displays yields only the first one
    // listed; on failure or an off-screen frame the old display id stays.
    if (platform::cg::CGGetDisplaysWithRect(frame, 1, &display, &count) ==
            platform::cg::kCGErrorSuccess &&
        count > 0) {
        fields.owningDisplayID = display;
    }
    fields.lastInteractionTime = now;
    return withFields(window, std::move(fields));
}

void setMinimizedInSet(WindowSet& windows, const WindowRef& ref, bool minimized) {
    editMatched(windows, ref,
                [&](const CapturedWindow& w) { return copyWithMinimized(w, minimized); });
}

void setTitleInSet(WindowSet& windows, const WindowRef& ref, std::string title) {
    editMatched(windows, ref, [&](const CapturedWindow& w) { return copyWithTitle(w, title); });
}

void setGeometryInSet(WindowSet& windows, const WindowRef& ref, std::optional<bool> fullScreen,
                      platform::cg::CGRect frame, platform::runtime::Date now) {
    editMatched(windows, ref, [&](const CapturedWindow& w) {
        return copyWithGeometry(w, frame, fullScreen, now);
    });
}

std::optional<CapturedWindow> touchWindowInSet(WindowSet& windows, platform::cg::CGWindowID id,
                                               platform::runtime::Date now) {
    const CapturedWindow* matched = firstWindowWithID(windows, id);
    if (!matched) return std::nullopt;
    CapturedWindow::Fields fields = matched->fields();
    fields.lastInteractionTime = now;
    CapturedWindow touched = withFields(*matched, std::move(fields));
    // `touched` is passed by value, so the stamped record returned below is still the caller's own
    // copy.
    replace(windows, matched, touched);
    return touched;
}

// The set is rebuilt rather than edited, so every record gets the flag.
void windowsWithOwnerHidden(WindowSet& windows, bool hidden) {
    WindowSet edited;
    edited.reserve(windows.size());
    for (const CapturedWindow& window : windows) {
        CapturedWindow copy = window;
        copy.setIsOwnerHidden(hidden);
        edited.insert(std::move(copy));
    }
    windows = std::move(edited);
}

}  // namespace vexilo
