// What a card asks the panel to do with its window: the control buttons send close, minimise
// and zoom; a trackpad swipe over a card performs the last two cases. A plain enumeration, so
// it compares and hashes (std::hash) as a value.
#pragma once

namespace vistrel {

enum class WindowAction { close, minimize, zoom, swipeMinimize, swipeRestoreOrMaximize };

}  // namespace vistrel
