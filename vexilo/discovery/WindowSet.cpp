#include "vexilo/discovery/WindowSet.h"

namespace vexilo {

// Records hash by id alone, so every record of one id sits in the bucket of any record with it.
const CapturedWindow* firstWindowWithSameID(const WindowSet& windows,
                                            const CapturedWindow& record) {
    if (windows.empty()) return nullptr;
    const std::size_t bucket = windows.bucket(record);
    for (auto it = windows.begin(bucket); it != windows.end(bucket); ++it) {
        if (it->id() == record.id()) return &*it;
    }
    return nullptr;
}

const CapturedWindow* firstWindowWithID(const WindowSet& windows, platform::cg::CGWindowID id) {
    if (windows.empty()) return nullptr;
    return firstWindowWithSameID(windows, CapturedWindow(CapturedWindow::Fields{.id = id}));
}

std::size_t eraseWindowsWithID(WindowSet& windows, platform::cg::CGWindowID id) {
    std::size_t erased = 0;
    while (const CapturedWindow* found = firstWindowWithID(windows, id)) {
        windows.erase(windows.find(*found));
        ++erased;
    }
    return erased;
}

}  // namespace vexilo
