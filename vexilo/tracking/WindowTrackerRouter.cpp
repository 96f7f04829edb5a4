// The accessibility-event router: each event of a watched process, on the accessibility queue,
// becomes an immediate focus stamp, a destroy check after the back-off, or a debounced edit of
// the store, with what the edit needs read at once from the event's element.
#include <string>
#include <utility>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AX.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace ax = platform::ax;
using Kind = AccessibilityEvent::Kind;
using platform::cg::CGWindowID;
using rt::Task;

namespace {

// An edit of the store, run when its debounce ends if the tracker still exists.
Task<void> editIfAlive(std::weak_ptr<WindowTracker> weak,
                       std::function<void(WindowTracker&)> edit) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    edit(*tracker);
    co_return;
}

Task<void> discoverNewIfAlive(std::weak_ptr<WindowTracker> weak,
                              WindowTracker::Application application, pid_t pid) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->discoverNewWindows(std::move(application), pid);
}

// The window number of the event's element; any failure gives none.
std::optional<CGWindowID> windowNumber(const ax::AXUIElementRef& element) {
    if (!element) return std::nullopt;
    CGWindowID number = 0;
    if (ax::_AXUIElementGetWindow(element, &number) != ax::kAXErrorSuccess) return std::nullopt;
    return number;
}

// The costly events that the post-wake cool-down drops.
bool heldDuringCooldown(Kind kind) {
    return kind == Kind::windowCreated || kind == Kind::windowResized ||
           kind == Kind::windowMoved || kind == Kind::applicationRevealed;
}

std::string printedEvent(const AccessibilityEvent& event) {
    std::string text(toString(event.kind()));
    if (event.element()) text += "(" + event.element()->description() + ")";
    return text;
}

struct Geometry {
    platform::cg::CGRect frame;
    std::optional<bool> fullScreen;
};

// Position and size are both needed; full screen is unknown when it cannot be read in time and
// false when absent.
std::optional<Geometry> readGeometry(const ax::AXUIElementRef& element) {
    const auto origin = position(element);
    const auto extent = size(element);
    if (!origin || !*origin || !extent || !*extent) return std::nullopt;
    Geometry geometry{platform::cg::CGRect{**origin, **extent}, std::nullopt};
    if (const auto fullScreen = isFullScreen(element))
        geometry.fullScreen = fullScreen->value_or(false);
    return geometry;
}

// The title of a window element; none for any other element or a window without a title.
std::optional<std::string> readWindowTitle(const ax::AXUIElementRef& element) {
    const auto elementRole = role(element);
    const auto elementTitle = title(element);
    if (!elementRole || !*elementRole || **elementRole != ax::kAXWindowRole) return std::nullopt;
    if (!elementTitle || !*elementTitle) return std::nullopt;
    return **elementTitle;
}

}  // namespace

bool WindowTracker::inWakeCooldown() const {
    const auto until = wakeCooldownUntil();
    return until && rt::now() < *until;
}

void WindowTracker::debounceEdit(const std::string& key, std::function<void(WindowTracker&)> edit) {
    debounce(key, kDebounceInterval,
             [weak = weak_from_this(), edit = std::move(edit)] { return editIfAlive(weak, edit); });
}

void WindowTracker::handleAccessibilityEvent(const AccessibilityEvent& event, pid_t pid) {
    const auto app =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    if (!app) return;
    const Kind kind = event.kind();
    if (heldDuringCooldown(kind) && inWakeCooldown()) {
        if (Logger::isEnabled()) {
            Logger::debug("Suppressing AX event during wake cooldown",
                          "pid=" + std::to_string(pid) + ", event=" + printedEvent(event));
        }
        return;
    }
    const ax::AXUIElementRef& element = event.element();
    const std::string suffix = std::to_string(pid);
    switch (kind) {
        case Kind::windowCreated:
            repository_->clearSuppressions(pid);
            debounce("refresh-" + suffix, kDebounceInterval, [weak = weak_from_this(), app, pid] {
                return discoverNewIfAlive(weak, app, pid);
            });
            return;
        case Kind::windowDestroyed:
            scheduleDestroy(pid);
            return;
        case Kind::windowMinimized:
        case Kind::windowRestored: {
            const bool minimized = kind == Kind::windowMinimized;
            const WindowRef window{windowNumber(element), element};
            // Minimise and restore share one key, so that their edits run in the order of the
            // events: on two keys a restore could overtake the minimise it follows.
            debounceEdit("window-minimized-" + suffix,
                         [pid, window, minimized](WindowTracker& tracker) {
                             tracker.markMinimized(pid, window, minimized);
                         });
            return;
        }
        case Kind::windowFocused:
        case Kind::mainWindowChanged:
            handleFocusChange(windowNumber(element), pid);
            return;
        case Kind::windowResized:
        case Kind::windowMoved: {
            const WindowRef window{windowNumber(element), element};
            const auto geometry = readGeometry(element);
            if (!geometry) return;
            debounceEdit("geometry-" + suffix, [pid, window, geometry](WindowTracker& tracker) {
                tracker.updateGeometry(pid, window, geometry->fullScreen, geometry->frame);
            });
            return;
        }
        case Kind::titleChanged: {
            const WindowRef window{windowNumber(element), element};
            auto newTitle = readWindowTitle(element);
            if (!newTitle) return;
            debounceEdit("title-" + suffix,
                         [pid, window, newTitle = std::move(*newTitle)](WindowTracker& tracker) {
                             tracker.updateTitle(pid, window, newTitle);
                         });
            return;
        }
        case Kind::applicationHidden:
        case Kind::applicationRevealed: {
            const bool hidden = kind == Kind::applicationHidden;
            // One key for both, for the same reason as minimise and restore.
            debounceEdit("app-hidden-" + suffix, [pid, hidden](WindowTracker& tracker) {
                tracker.markAppHidden(pid, hidden);
            });
            return;
        }
    }
}

}  // namespace vexilo
