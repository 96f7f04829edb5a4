/*
 * Implements the window rules that discovery applies. Accessibility elements are screened by role,
 * subrole, size and position, and window-server descriptors by size, opacity and level. Each
 * element is tied to a descriptor id, either directly or by matching its title and frame. The
 * acceptance test checks, in a fixed order, the element's full-screen and minimised flags, the
 * window's Spaces, the descriptor's on-screen flag and the application's hidden state, to tell
 * ghosts from windows the user can reach. Helpers in the anonymous namespace hold the tolerance,
 * title and logging details, and nothing is kept between calls.
 */
#include "vexilo/discovery/WindowEnumerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ax/AXConstants.h"
#include "platform/cg/CGWindowLevel.h"
#include "platform/foundation/UnicodeText.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cg = platform::cg;
namespace text = platform::foundation;

namespace {

// Shared by the accessibility size test and the descriptor bounds test. For example, 99.5 by 300
// is too small, while 100 by 100 passes.
bool tooSmall(double width, double height) {
    // A NaN side passes: it compares below nothing.
    return width < WindowEnumerator::kMinimumWindowSide ||
           height < WindowEnumerator::kMinimumWindowSide;
}

// Gives an empty string both when the title cannot be read and when the element has none, so
// callers treat the two alike as nothing to match on.
std::string trimmedTitle(const AXUIElementRef& element) {
    auto read = title(element);
    if (!read || !*read) return {};
    return text::trimmingWhitespaceAndNewlines(**read);
}

// The bound is inclusive. With the 2-point tolerance, 100 against 102 matches, while 100 against
// 102.5 does not.
bool withinTolerance(double a, double b) {
    return std::abs(a - b) <= WindowEnumerator::kFrameTolerance;
}

bool frameMatches(const cg::CGRect& bounds, const cg::CGPoint& position, const cg::CGSize& size) {
    return withinTolerance(bounds.origin.x, position.x) &&
           withinTolerance(bounds.origin.y, position.y) &&
           withinTolerance(bounds.size.width, size.width) &&
           withinTolerance(bounds.size.height, size.height);
}

// Scans in descriptor order, so when several descriptors outside `excluded` pass the test, the one
// listed first wins.
template <class Test>
std::optional<CGWindowID> firstCandidate(std::span<const CGWindowDescriptor> descriptors,
                                         const std::set<CGWindowID>& excluded, Test test) {
    for (const auto& d : descriptors) {
        if (!excluded.contains(d.windowID()) && test(d)) return d.windowID();
    }
    return std::nullopt;
}

// The words of a title, lowercased and in canonical form, so that set membership is equality
// as Unicode text.
std::set<std::string> wordsOf(std::string_view title) {
    const std::string lower = text::lowercased(title);
    std::set<std::string> words;
    std::size_t start = 0;
    // Splits on single spaces only. A run of spaces gives no empty word because `end > start`
    // skips it, so "Inbox  Mail" yields {inbox, mail}, while tabs stay inside words. The `<=` lets
    // the last word, which has no space after it, be taken once `end` falls back to the size.
    while (start <= lower.size()) {
        std::size_t end = lower.find(' ', start);
        if (end == std::string::npos) end = lower.size();
        if (end > start) words.insert(text::canonicalForm(lower.substr(start, end - start)));
        start = end + 1;
    }
    return words;
}

// Builds log text only; an application without a localized name shows as "?".
std::string windowDetails(CGWindowID window, const platform::appkit::NSRunningApplication& app) {
    return "id=" + std::to_string(window) + ", app=" + app.localizedName().value_or("?");
}

// Renders {3, 7} as "[3, 7]". The separator goes before every entry after the first, because only
// by then has `out` grown past "[".
std::string spaceList(const std::set<SpaceID>& spaces) {
    std::string out = "[";
    for (SpaceID space : spaces) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(space);
    }
    return out + "]";
}

}  // namespace

std::vector<CGWindowDescriptor> WindowEnumerator::windowDescriptors(pid_t pid) const {
    return windowDescriptorsForPid(pid);
}

std::optional<CGWindowID> WindowEnumerator::windowID(
    const AXUIElementRef& element, std::span<const CGWindowDescriptor> descriptors,
    const std::set<CGWindowID>& excluded) const {
    // A direct id wins even when it is in `excluded`. Matching is used only for elements that give
    // no id.
    if (auto direct = axWindowID(element)) return direct;
    return matchWindowID(element, descriptors, excluded);
}

std::optional<CGWindowID> WindowEnumerator::matchWindowID(
    const AXUIElementRef& element, std::span<const CGWindowDescriptor> descriptors,
    const std::set<CGWindowID>& excluded) const {
    // Each of the three tiers scans the whole descriptor list before the next tier starts. So an
    // exact title match anywhere in the list beats a frame match that is listed earlier.
    const std::string wanted = trimmedTitle(element);
    const auto position = vexilo::position(element);
    const auto size = vexilo::size(element);

    if (!wanted.empty()) {
        auto exact = firstCandidate(descriptors, excluded, [&](const CGWindowDescriptor& d) {
            return d.title() &&
                   text::canonicallyEqual(text::trimmingWhitespaceAndNewlines(*d.title()), wanted);
        });
        if (exact) return exact;
    }
    // Runs only when both position and size read as present, and is skipped when the size reads as
    // 0 by 0.
    if (position && *position && size && *size && ((*size)->width != 0 || (*size)->height != 0)) {
        auto byFrame = firstCandidate(descriptors, excluded, [&](const CGWindowDescriptor& d) {
            return frameMatches(d.bounds(), **position, **size);
        });
        if (byFrame) return byFrame;
    }
    // Last tier: the descriptor's lowercased, untrimmed title must contain the element's
    // lowercased title. An element titled "Notes" matches a descriptor "Notes - Draft", but an
    // element titled "Notes - Draft" does not match a descriptor "Notes".
    if (!wanted.empty()) {
        const std::string lowerWanted = text::lowercased(wanted);
        return firstCandidate(descriptors, excluded, [&](const CGWindowDescriptor& d) {
            return d.title() &&
                   text::canonicallyContains(text::lowercased(*d.title()), lowerWanted);
        });
    }
    return std::nullopt;
}

// Only the role is required. An unreadable or missing subrole, size or position leaves the window
// standard. A present subrole must be standard or dialog, a present size at least 100 by 100, and
// a present position finite.
bool WindowEnumerator::isStandardWindow(const AXUIElementRef& element) const {
    auto roleRead = role(element);
    if (!roleRead || !*roleRead || **roleRead != ax::kAXWindowRole) return false;
    auto subroleRead = subrole(element);
    if (subroleRead && *subroleRead && **subroleRead != ax::kAXStandardWindowSubrole &&
        **subroleRead != ax::kAXDialogSubrole) {
        return false;
    }
    auto sizeRead = vexilo::size(element);
    if (sizeRead && *sizeRead && tooSmall((*sizeRead)->width, (*sizeRead)->height)) return false;
    auto positionRead = position(element);
    if (!positionRead || !*positionRead) return true;
    return std::isfinite((*positionRead)->x) && std::isfinite((*positionRead)->y);
}

bool WindowEnumerator::isEligibleWindow(CGWindowID window,
                                        const CGWindowDescriptor& descriptor) const {
    // Alpha at or below 0.01 counts as invisible, so 0.01 itself fails. The window-level query
    // runs only after the size and alpha checks pass.
    if (tooSmall(descriptor.bounds().size.width, descriptor.bounds().size.height)) return false;
    if (descriptor.alpha() <= kOpacityFloor) return false;
    return windowLevel(mainConnectionID(), window) >=
           cg::CGWindowLevelForKey(cg::kCGNormalWindowLevelKey);
}

bool WindowEnumerator::acceptWindow(const AXUIElementRef& element, CGWindowID window,
                                    const CGWindowDescriptor& descriptor,
                                    const platform::appkit::NSRunningApplication& application,
                                    const std::set<SpaceID>& onScreenSpaces,
                                    OffScreenWindows offScreen) const {
    return acceptance(element, window, descriptor, application, onScreenSpaces, offScreen) ==
           WindowAcceptance::accepted;
}

WindowAcceptance WindowEnumerator::acceptance(
    const AXUIElementRef& element, CGWindowID window, const CGWindowDescriptor& descriptor,
    const platform::appkit::NSRunningApplication& application,
    const std::set<SpaceID>& onScreenSpaces, OffScreenWindows offScreen) const {
    // The order of the tests decides the answer. The ghost rule runs before the off-screen
    // allowance, so even OffScreenWindows::allow rejects an off-screen window on a Space that
    // shows.
    const bool fullScreen = readsTrue(isFullScreen(element));
    const bool minimized = readsTrue(isMinimized(element));
    const auto listed = spacesForWindow(mainConnectionID(), window);
    const std::set<SpaceID> spaces(listed.begin(), listed.end());
    const bool onVisibleSpace =
        std::ranges::any_of(spaces, [&](SpaceID space) { return onScreenSpaces.contains(space); });

    if (onVisibleSpace && !minimized && !descriptor.isOnScreen() && !fullScreen &&
        !application.isHidden()) {
        Logger::debug("Rejecting ghost window", windowDetails(window, application));
        return WindowAcceptance::ghost;
    }
    if (descriptor.isOnScreen() || offScreen == OffScreenWindows::allow || application.isHidden() ||
        fullScreen || minimized) {
        return WindowAcceptance::accepted;
    }
    // Reaching here means the window is off screen and is not minimised, full screen or hidden.
    // The ghost rule therefore failed only because none of its Spaces shows, so any listed Space
    // is one that does not show.
    if (!spaces.empty()) {
        Logger::debug("Rejecting ghost window with stale space ID",
                      windowDetails(window, application));
        return WindowAcceptance::staleSpace;
    }
    // With no Space at all, only the application's main window is accepted.
    if (readsTrue(isMain(element))) return WindowAcceptance::accepted;
    Logger::debug("Window rejected by acceptance criteria",
                  "id=" + std::to_string(window) + ", onScreen=false, spaces=" + spaceList(spaces));
    return WindowAcceptance::notMainWindow;
}

bool WindowEnumerator::isValidElement(const AXUIElementRef& element,
                                      RecordedWindowState recorded) const {
    if (recorded.isMinimized || recorded.isOwnerHidden) return true;
    auto positionRead = position(element);
    // The outer optional is the read itself. A failed position or size read means the element is
    // dead, and a present position with a present size means it is live. Only an element that
    // answers with no position or no size goes on to the ownership check.
    if (!positionRead) return false;
    if (*positionRead) {
        auto sizeRead = vexilo::size(element);
        if (!sizeRead) return false;
        if (*sizeRead) return true;
    }
    auto owner = pid(element);
    if (!owner) {
        Logger::debug("isValidElement validation failed", "operationFailed");
        return false;
    }
    if (!*owner) return false;
    // The element is live when its owning application still lists it, first by window id, then by
    // CFEqual identity for an element whose id is unreadable.
    auto listed = windows(application(**owner));
    if (!listed || !*listed) return false;
    if (auto id = vexilo::windowID(element); id && *id) {
        const bool sameID = std::ranges::any_of(**listed, [&](const AXUIElementRef& w) {
            auto other = vexilo::windowID(w);
            return other && *other && **other == **id;
        });
        if (sameID) return true;
    }
    return std::ranges::any_of(
        **listed, [&](const AXUIElementRef& w) { return platform::cf::CFEqual(w, element); });
}

// Repeated words count once. For example, "Project Plan Draft" against "project plan draft final"
// shares 3 of 4 words, which is 0.75 and below 0.9, but it still matches by containment. Nine
// words shared out of ten would pass on overlap alone.
bool WindowEnumerator::titlesMatch(std::string_view a, std::string_view b) const {
    const auto wordsA = wordsOf(a);
    const auto wordsB = wordsOf(b);
    const auto shared =
        std::ranges::count_if(wordsA, [&](const std::string& w) { return wordsB.contains(w); });
    const auto larger = std::max(wordsA.size(), wordsB.size());
    // Two titles without words share no word: 0 of 0 is no overlap.
    if (larger > 0 &&
        static_cast<double>(shared) / static_cast<double>(larger) >= kWordOverlapThreshold) {
        return true;
    }
    const std::string lowerA = text::lowercased(a);
    const std::string lowerB = text::lowercased(b);
    return text::canonicallyContains(lowerA, lowerB) || text::canonicallyContains(lowerB, lowerA);
}

}  // namespace vexilo
