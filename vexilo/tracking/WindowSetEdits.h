// The edits the tracker makes to one process's stored window set when an accessibility
// notification says a window was minimised, restored, moved, resized, retitled or focused, or its
// application hidden or revealed. Pure functions on a set: the caller holds the store's lock.
#pragma once

#include <optional>
#include <string>

#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Clock.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/WindowSet.h"

namespace vexilo {

// The window an event names: its window number when it gave one, and its element.
struct WindowRef {
    std::optional<platform::cg::CGWindowID> number;
    platform::ax::AXUIElementRef element;
};

// The record an event names: the first with the window number, else the first whose element is
// equal to the event's; null when none.
const CapturedWindow* matchWindow(const WindowSet& windows, const WindowRef& ref);

// Copies with changed fields; every other field, the preview and its time included, is kept.
CapturedWindow copyWithMinimized(const CapturedWindow& window, bool minimized);
CapturedWindow copyWithTitle(const CapturedWindow& window, std::string title);
// The bounds become `frame`; full screen takes `fullScreen` when known; the display becomes the
// one the frame lies on when there is one; the interaction time becomes `now`.
CapturedWindow copyWithGeometry(const CapturedWindow& window, platform::cg::CGRect frame,
                                std::optional<bool> fullScreen, platform::runtime::Date now);

// Each edit replaces the matched record by its changed copy; without a match the set stays.
void setMinimizedInSet(WindowSet& windows, const WindowRef& ref, bool minimized);
void setTitleInSet(WindowSet& windows, const WindowRef& ref, std::string title);
void setGeometryInSet(WindowSet& windows, const WindowRef& ref, std::optional<bool> fullScreen,
                      platform::cg::CGRect frame, platform::runtime::Date now);
// Stamps the first record with the id as used now and answers the stamped copy; no record: the
// set stays and the answer is absent.
std::optional<CapturedWindow> touchWindowInSet(WindowSet& windows, platform::cg::CGWindowID id,
                                               platform::runtime::Date now);
// Every record with `isOwnerHidden` set to `hidden`.
void windowsWithOwnerHidden(WindowSet& windows, bool hidden);

}  // namespace vexilo
