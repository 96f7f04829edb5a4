// A set of window records as the store keeps them. Records hash by window id and are equal by
// id, owner and element, so one set may hold two records of one window number (two elements);
// these helpers reach the records of one id without walking the whole set.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "platform/cg/CGWindow.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace vexilo {

using WindowSet = std::unordered_set<CapturedWindow>;

// The first record with `id` met while iterating the set (whose order is unspecified), or null.
const CapturedWindow* firstWindowWithID(const WindowSet& windows, platform::cg::CGWindowID id);
// The same for the id of `record`, which need not be in the set; cheaper, as no key is built.
const CapturedWindow* firstWindowWithSameID(const WindowSet& windows, const CapturedWindow& record);
// Drops every record with `id`; answers how many there were.
std::size_t eraseWindowsWithID(WindowSet& windows, platform::cg::CGWindowID id);

}  // namespace vexilo
