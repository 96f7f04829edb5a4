/*
 * Builds window records from discovery's two sources. The screen-capture path reads the
 * application's accessibility windows and pairs one with the screen-capture window, first by the
 * id each element reports, then by title or frame. The accessibility path already holds its
 * element and window-server entry. Both paths hand their fields to complete, which adds display,
 * Space and times, keeping the stored record's times, and then decides the preview. Every step
 * calls the accessibility API or the window server and waits for the answer.
 */
#include "vexilo/discovery/DiscoveredWindowBuilder.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/cg/CGDisplay.h"
#include "platform/runtime/Clock.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cg = platform::cg;
namespace sck = platform::sck;

namespace {

// A read that failed, also with cannot-complete, is an absent value.
template <class T>
std::optional<T> valueOf(AXRead<T> read) {
    // Collapses every failed read to absent, so callers cannot tell a missing attribute from a
    // failed call.
    if (!read) return std::nullopt;
    return std::move(*read);
}

std::string boolText(bool value) { return value ? "true" : "false"; }

bool near(double a, double b) {
    // Inclusive: a difference of exactly 10 points still matches, while 10.5 does not.
    return std::abs(a - b) <= DiscoveredWindowBuilder::kFrameMatchTolerance;
}

// The one display the window server gives for the bounds; absent when the call fails or finds
// none.
std::optional<DisplayID> displayFor(const cg::CGRect& bounds) {
    // Asks for at most one display, so bounds spanning two screens get whichever single display
    // the window server returns.
    cg::CGDirectDisplayID display = 0;
    std::uint32_t count = 0;
    if (cg::CGGetDisplaysWithRect(bounds, 1, &display, &count) != cg::kCGErrorSuccess ||
        count == 0) {
        return std::nullopt;
    }
    return display;
}

std::optional<SpaceID> firstSpaceOf(cg::CGWindowID window) {
    const auto spaces = spacesForWindow(mainConnectionID(), window);
    // Only the first Space is kept, so a window on several Spaces reports just that one.
    if (spaces.empty()) return std::nullopt;
    return spaces.front();
}

// The preview: the stored one while its id is fresh, otherwise a capture made now; a failed
// capture falls back on the stored preview (or none).
void applyPreviewRule(CapturedWindow& record, const std::optional<CapturedWindow>& stored,
                      bool fresh, const ScreenshotService& service) {
    // A fresh id never triggers a capture; when there is also no stored record, the result has no
    // preview at all.
    if (!fresh) {
        auto image = service.capture(record.id());
        if (image) {
            record.setCachedPreview(std::move(*image));
            record.setPreviewTimestamp(platform::runtime::currentDate());
            return;
        }
    }
    // Reached when the id is fresh or the capture failed; both cases copy the stored preview and
    // its timestamp, which may themselves be absent.
    if (stored) {
        record.setCachedPreview(stored->cachedPreview());
        record.setPreviewTimestamp(stored->previewTimestamp());
    }
}

}  // namespace

std::optional<ax::AXUIElementRef> DiscoveredWindowBuilder::matchAXWindow(
    const sck::SCWindow& window, std::span<const ax::AXUIElementRef> elements) const {
    // The ids the get-window call gives, kept for the second pass, so that each element is
    // asked once.
    std::vector<std::optional<cg::CGWindowID>> directIDs;
    // An exact id match wins even over an earlier element whose title or frame would match,
    // because the title-or-frame pass runs only after every element has been checked.
    directIDs.reserve(elements.size());
    for (const auto& element : elements) {
        auto direct = axWindowID(element);
        if (direct && *direct == window.windowID()) return element;
        directIDs.push_back(direct);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // An element that names another window is that window's, however alike the two look:
        // two "Untitled" windows must not be paired with each other's elements.
        if (directIDs[i]) continue;
        if (matchesByTitleOrFrame(window, elements[i])) return elements[i];
    }
    return std::nullopt;
}

bool DiscoveredWindowBuilder::matchesByTitleOrFrame(const sck::SCWindow& window,
                                                    const ax::AXUIElementRef& element) const {
    // The title is tried only when the screen-capture window has one; a failed or mismatched title
    // falls through to the frame test.
    if (window.title()) {
        auto text = valueOf(title(element));
        if (text && enumerator_.titlesMatch(*window.title(), *text)) return true;
    }
    auto origin = valueOf(position(element));
    if (!origin) return false;
    auto extent = valueOf(size(element));
    if (!extent) return false;
    const cg::CGRect& frame = window.frame();
    // Each of the four values is compared separately: a frame x of 100 against an element x of 108
    // passes, while 111 fails.
    return near(origin->x, frame.origin.x) && near(origin->y, frame.origin.y) &&
           near(extent->width, frame.size.width) && near(extent->height, frame.size.height);
}

std::optional<CapturedWindow> DiscoveredWindowBuilder::buildFromSCK(
    const sck::SCWindow& window, const platform::appkit::NSRunningApplication& application,
    const WindowIDSet& freshPreviewIDs) const {
    const pid_t pid = application.processIdentifier();
    auto applicationElement = vexilo::application(pid);
    auto listed = valueOf(windows(applicationElement));
    // An unreadable window list drops the window instead of building a record without an element.
    if (!listed) return std::nullopt;
    auto matched = matchAXWindow(window, *listed);
    if (!matched) return std::nullopt;
    const ax::AXUIElementRef& element = *matched;

    auto close = valueOf(closeButton(element));
    auto minimize = valueOf(minimizeButton(element));
    auto roleText = valueOf(role(element));
    auto subroleText = valueOf(subrole(element));
    Logger::debug("SCK→AX match details",
                  "id=" + std::to_string(window.windowID()) + ", role=" + roleText.value_or("nil") +
                      ", subrole=" + subroleText.value_or("nil") +
                      ", closeBtn=" + boolText(close.has_value()) +
                      ", minBtn=" + boolText(minimize.has_value()));
    // Without either button it is no window the user manages (a panel, a palette).
    if (!close && !minimize) return std::nullopt;

    const bool minimized = readsTrue(isMinimized(element));
    const bool fullScreen = readsTrue(isFullScreen(element));
    // Title and bounds come from the screen-capture window, not from the accessibility element,
    // and visibility comes from its on-screen flag.
    return complete(
        {
            .id = window.windowID(),
            .title = window.title(),
            .ownerBundleID = application.bundleIdentifier(),
            .ownerPID = pid,
            .bounds = window.frame(),
            .isMinimized = minimized,
            .isFullscreen = fullScreen,
            .isOwnerHidden = application.isHidden(),
            .isVisible = window.isOnScreen(),
            .axElement = element,
            .appAxElement = applicationElement,
            .closeButton = close.value_or(nullptr),
            .subrole = subroleText,
        },
        freshPreviewIDs);
}

CapturedWindow DiscoveredWindowBuilder::buildFromAX(
    const AXCandidate& candidate, const platform::appkit::NSRunningApplication& application,
    const ax::AXUIElementRef& applicationElement, const WindowIDSet& freshPreviewIDs) const {
    const ax::AXUIElementRef& element = candidate.element;
    auto titleText = valueOf(title(element));
    const bool minimized = readsTrue(isMinimized(element));
    const bool fullScreen = readsTrue(isFullScreen(element));
    auto close = valueOf(closeButton(element));
    auto subroleText = valueOf(subrole(element));
    // Falls back on the window server's title property when the accessibility title cannot be
    // read; that fallback may still be absent.
    if (!titleText) titleText = windowTitleProperty(mainConnectionID(), candidate.windowID);
    return complete(
        {
            .id = candidate.windowID,
            .title = std::move(titleText),
            .ownerBundleID = application.bundleIdentifier(),
            .ownerPID = application.processIdentifier(),
            .bounds = candidate.descriptor.bounds(),
            .isMinimized = minimized,
            .isFullscreen = fullScreen,
            .isOwnerHidden = application.isHidden(),
            .isVisible = candidate.descriptor.isOnScreen(),
            .axElement = element,
            .appAxElement = applicationElement,
            .closeButton = close.value_or(nullptr),
            .subrole = std::move(subroleText),
        },
        freshPreviewIDs);
}

CapturedWindow DiscoveredWindowBuilder::complete(CapturedWindow::Fields fields,
                                                 const WindowIDSet& freshPreviewIDs) const {
    // The stored record, if any, supplies the interaction and creation times so they survive
    // rebuilding; a new id gets the current time, read separately for each.
    const auto stored = repository_->windowWithID(fields.id);
    fields.owningDisplayID = displayFor(fields.bounds);
    fields.desktopSpace = firstSpaceOf(fields.id);
    fields.lastInteractionTime =
        stored ? stored->lastInteractionTime() : platform::runtime::currentDate();
    fields.creationTime = stored ? stored->creationTime() : platform::runtime::currentDate();
    // The record is built before the preview rule runs, because the preview lives outside Fields
    // and can only be set on the record.
    CapturedWindow record(std::move(fields));
    applyPreviewRule(record, stored, freshPreviewIDs.contains(record.id()), screenshotService_);
    return record;
}

}  // namespace vexilo
