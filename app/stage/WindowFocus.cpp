/*
 * Brings a clicked window forward. focusWindow asks the library's focus in a main-queue task, and
 * it falls back to focusWindowManually when that fails or no library record exists. The fallback
 * chooses by state: it restores a minimised window matched by title, raises a window on another
 * Space through SkyLight, or raises through the application's AXWindows and then activates it.
 * Elements are matched to a WindowInfo first by window number, then by frame and title. The
 * delayed raises capture copies of what they need, so they run after the callers' arguments are
 * gone.
 */
#include "app/stage/WindowFocus.h"

#include <cmath>
#include <optional>
#include <string>

#include "app/stage/AXBruteForceService.h"
#include "app/stage/AXFrame.h"
#include "app/stage/SkyLightLoader.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/WindowOperations.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;

namespace {

// Frames closer than this in every dimension belong to the same window.
constexpr double kFrameTolerance = 4;

// Nothing when the attribute read fails; callers treat that as no windows at all.
std::optional<std::vector<ax::AXUIElementRef>> axWindows(pid_t pid) {
    cf::TypeRef value;
    const auto application = ax::AXUIElementCreateApplication(pid);
    if (ax::AXUIElementCopyAttributeValue(application, ax::kAXWindowsAttribute, &value) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    return cf::arrayOf<ax::AXUIElement>(value);
}

// The element's title; nothing when it cannot be read or is not a string.
std::optional<std::string> axTitle(const ax::AXUIElementRef& element) {
    cf::TypeRef value;
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXTitleAttribute, &value) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    auto text = cf::cast<cf::String>(value);
    if (!text) return std::nullopt;
    return text->value();
}

// A failed read or a non-Boolean value counts as not minimised, so unminimizeWindow skips such
// elements.
bool readsMinimized(const ax::AXUIElementRef& element) {
    cf::TypeRef value;
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXMinimizedAttribute, &value) !=
        ax::kAXErrorSuccess) {
        return false;
    }
    auto boolean = cf::cast<cf::Boolean>(value);
    return boolean && boolean->value();
}

// The comparisons are strict. (200,100,800,600) and (203,98,800,602) differ by 3, 2, 0 and 2 and
// match, but an x of 204 differs by exactly 4 and does not.
bool closeTo(const cg::CGRect& a, const cg::CGRect& b) {
    return std::abs(a.origin.x - b.origin.x) < kFrameTolerance &&
           std::abs(a.origin.y - b.origin.y) < kFrameTolerance &&
           std::abs(a.size.width - b.size.width) < kFrameTolerance &&
           std::abs(a.size.height - b.size.height) < kFrameTolerance;
}

void activate(const appkit::NSRunningApplicationRef& app) { app->activateWithOptions(0); }

void makeMainAndRaise(const ax::AXUIElementRef& element) {
    ax::AXUIElementSetAttributeValue(element, ax::kAXMainAttribute, cf::makeBoolean(true));
    ax::AXUIElementPerformAction(element, ax::kAXRaiseAction);
}

}  // namespace

void focusWindow(const WindowInfo& window, const appkit::NSRunningApplicationRef& app) {
    if (!window.capturedWindow()) {
        focusWindowManually(window, app);
        return;
    }
    rt::spawnFn(rt::mainQueue(),
                [record = *window.capturedWindow(), window, app]() mutable -> rt::Task<void> {
                    const auto focused = co_await vexilo::focus(record);
                    // Any error alike: the fallback tries on its own, and the error is dropped.
                    if (!focused) focusWindowManually(window, app);
                });
}

void focusWindowManually(const WindowInfo& window, const appkit::NSRunningApplicationRef& app) {
    // Minimised is checked before Space, so a minimised window on another Space is restored rather
    // than raised through SkyLight.
    if (window.isMinimized()) {
        unminimizeWindow(window, app);
        return;
    }
    const pid_t pid = app->processIdentifier();
    if (window.isOnAnotherSpace()) {
        // Brought forward with its process: the application is not activated here.
        if (raiseViaSkyLight(window, pid)) return;
        // SkyLight failed, either with no element found or a nonzero front-process result. This
        // path gets no delayed second raise.
        raiseViaAccessibility(window, pid);
        activate(app);
        return;
    }
    raiseViaAccessibility(window, pid);
    activate(app);
    // Activation can put another of the application's windows in front; raise it once more.
    rt::mainQueue().asyncAfter(kRaiseAgainDelay, [window, pid = app->processIdentifier()] {
        raiseViaAccessibility(window, pid);
    });
}

void unminimizeWindow(const WindowInfo& window, const appkit::NSRunningApplicationRef& app) {
    // Kept as designed: the window number is not consulted, so the first minimised window whose
    // title matches is restored, and an empty title matches any window.
    for (const auto& element :
         axWindows(app->processIdentifier()).value_or(std::vector<ax::AXUIElementRef>{})) {
        // Example: minimised "Draft" then "Notes", with the title "Notes". "Draft" fails the match
        // and "Notes" is restored. An untitled minimised element before them would be taken
        // instead.
        if (!readsMinimized(element) || !axTitleMatches(element, window.title())) continue;
        ax::AXUIElementSetAttributeValue(element, ax::kAXMinimizedAttribute,
                                         cf::makeBoolean(false));
        // The element is captured, so the raise 100 ms later acts on the restored window itself.
        rt::mainQueue().asyncAfter(kRaiseRestoredDelay,
                                   [app, element] { activateAndRaise(app, element); });
        return;
    }
    activate(app);
}

void activateAndRaise(const appkit::NSRunningApplicationRef& app,
                      const ax::AXUIElementRef& element) {
    activate(app);
    makeMainAndRaise(element);
}

bool axTitleMatches(const ax::AXUIElementRef& element, std::string_view title) {
    const std::string own = axTitle(element).value_or("");
    // Any unreadable or non-string title becomes empty here and so matches any title.
    if (own.empty() || title.empty()) return true;
    return platform::foundation::canonicallyEqual(own, title);
}

void raiseViaAccessibility(const WindowInfo& window, pid_t pid) {
    auto elements = axWindows(pid);
    if (!elements) return;
    const ax::AXUIElementRef element = matchAXWindowForInfo(*elements, window);
    if (!element) return;
    makeMainAndRaise(element);
    // A fresh application element is made from the pid to set its focused window; the result is
    // not checked.
    ax::AXUIElementSetAttributeValue(ax::AXUIElementCreateApplication(pid),
                                     ax::kAXFocusedWindowAttribute, element);
}

ax::AXUIElementRef matchAXWindowForInfo(const std::vector<ax::AXUIElementRef>& elements,
                                        const WindowInfo& window) {
    // The number read through _AXUIElementGetWindow wins over any frame match.
    for (const auto& element : elements) {
        cg::CGWindowID number = cg::kCGNullWindowID;
        if (ax::_AXUIElementGetWindow(element, &number) == ax::kAXErrorSuccess &&
            number == window.id()) {
            return element;
        }
    }
    // Runs only when no element reported the window's number, for example when that read fails.
    for (const auto& element : elements) {
        const auto frame = axFrame(element);
        if (!frame || !closeTo(*frame, window.frame())) continue;
        const std::string title = axTitle(element).value_or("");
        // Only the element's empty title is a wildcard; otherwise it must equal the window's
        // title.
        if (title.empty() || platform::foundation::canonicallyEqual(title, window.title())) {
            return element;
        }
    }
    return nullptr;
}

bool raiseViaSkyLight(const WindowInfo& window, pid_t pid) {
    const ax::AXUIElementRef element = AXBruteForceService::elementForWindow(window.id(), pid);
    // False sends the caller to the accessibility path.
    if (!element) return false;
    // Raised before the front-process call; when that call fails the caller raises and
    // activates through the application's own list.
    makeMainAndRaise(element);
    // By this comparison, 0 is the front-process call's success.
    return setFrontProcess(SkyLightLoader::shared(), pid, window.id()) == 0;
}

}  // namespace vistrel
