#include "platform/cg/CGWindowLevel.h"

#include <array>
#include <limits>

namespace platform::cg {

namespace {

constexpr CGWindowLevel kBase = std::numeric_limits<CGWindowLevel>::min();
constexpr CGWindowLevel kMinimum = kBase + 1;
constexpr CGWindowLevel kDesktop = kMinimum + 20;
constexpr CGWindowLevel kMaximum = std::numeric_limits<CGWindowLevel>::max() - 15;

// Indexed by key.
constexpr std::array<CGWindowLevel, kCGNumberOfWindowLevelKeys> kLevels = {
    kBase,          // base
    kMinimum,       // minimum
    kDesktop,       // desktop
    -20,            // backstop menu
    0,              // normal
    3,              // floating
    3,              // torn-off menu
    20,             // dock
    24,             // main menu
    25,             // status
    8,              // modal panel
    101,            // pop-up menu
    500,            // dragging
    1000,           // screen saver
    kMaximum,       // maximum
    102,            // overlay
    200,            // help
    19,             // utility
    kDesktop + 20,  // desktop icon
    kMaximum - 1,   // cursor
    1500,           // assistive technology, high
};

}  // namespace

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key) {
    if (key < 0 || key >= kCGNumberOfWindowLevelKeys) return 0;
    return kLevels[static_cast<std::size_t>(key)];
}

}  // namespace platform::cg
