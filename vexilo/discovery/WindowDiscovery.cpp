/*
 * Finds one application's windows in up to two passes, screen-capture first. That pass runs only
 * when the library is not headless and the cached screen-capture answer is granted; it fetches
 * shareable content under kTimeLimit and builds records for this process's acceptable windows. The
 * accessibility pass follows, excludes the ids already found, collects matched window elements on
 * the discovery queue and builds records for them. Builders run at most kMaxBuilders at a time,
 * and a pass whose builders exceed kTimeLimit loses all their records. discoverNew skips both
 * passes when the window server lists no id absent from the repository.
 */
#include "vexilo/discovery/WindowDiscovery.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "platform/runtime/Continuation.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/DiscoveryConcurrency.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/SystemPermissions.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace sck = platform::sck;

using Application = WindowDiscovery::Application;
using Records = WindowDiscovery::Records;
using WindowIDs = WindowDiscovery::WindowIDs;
// The fresh-preview ids of a pass, read once and shared by its builders.
using FreshIDs = std::shared_ptr<const WindowRepository::WindowIDSet>;

namespace {

// The shortest decimal that reads back as `value`, with at least one fractional digit: 25.0,
// 0.5, 1512.25.
std::string decimalText(double value) {
    char buffer[400];  // the longest fixed form of a double
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // A failed conversion, such as a buffer too short, is written as "nan".
    if (error != std::errc{}) return "nan";
    std::string text(buffer, end);
    // "nan" and "inf" stay as they are.
    if (text.find_first_of(".ni") == std::string::npos) text += ".0";
    return text;
}

// (x, y, width, height) as the log lines write a rectangle.
std::string rectangleText(const cg::CGRect& rect) {
    // Origin (0, 25) and size (1512.25, 900) give "(0.0, 25.0, 1512.25, 900.0)".
    return "(" + decimalText(rect.origin.x) + ", " + decimalText(rect.origin.y) + ", " +
           decimalText(rect.size.width) + ", " + decimalText(rect.size.height) + ")";
}

std::string foundDetails(pid_t pid, std::size_t count) {
    return "pid=" + std::to_string(pid) + ", found=" + std::to_string(count);
}

// Moves the records onto the end of `to` in order, so screen-capture records stay ahead of
// accessibility ones.
void append(Records& to, Records from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void insertIDs(WindowIDs& ids, const Records& records) {
    for (const auto& record : records) ids.insert(record.id());
}

// The repository is read once per pass, and every builder shares this one snapshot even if the
// repository changes meanwhile.
FreshIDs freshPreviewIDs(const WindowDiscovery& discovery, pid_t pid) {
    return std::make_shared<const WindowRepository::WindowIDSet>(
        discovery.repository->freshPreviewWindowIDs(pid));
}

// Runs the builders over `items` (at most four at once) under the time limit; the limit
// winning drops every record, also those already built.
template <class Item, class Transform>
rt::Task<Records> buildWithinLimit(std::vector<Item> items, Transform transform) {
    // Wrapping the records in an optional lets withTimeout answer none when the limit wins;
    // value_or then turns that into an empty list.
    auto operation = [items = std::move(items),
                      transform = std::move(transform)]() mutable -> rt::Task<std::optional<Records>> {
        auto records =
            co_await boundedMap(std::move(items), WindowDiscovery::kMaxBuilders, std::move(transform));
        co_return std::optional<Records>(std::move(records));
    };
    auto records = co_await withTimeout(WindowDiscovery::kTimeLimit, std::move(operation));
    co_return std::move(records).value_or(Records{});
}

// One builder of the screen-capture pass: the window test on this task, the build on the
// discovery queue.
rt::Task<std::optional<CapturedWindow>> buildSCKWindow(WindowDiscovery discovery,
                                                       Application application, FreshIDs fresh,
                                                       sck::SCWindow window) {
    // A rejected window ends here, before anything is queued on the discovery queue.
    const bool acceptable = discovery.isAcceptableSCKWindow(window);
    if (!acceptable) co_return std::nullopt;
    // The block owns copies of the builder, application, fresh ids and window, since it runs on
    // the discovery queue.
    auto build = [builder = discovery.builder(), application, fresh, window = std::move(window)] {
        return builder.buildFromSCK(window, *application, *fresh);
    };
    auto record = co_await onAXQueue(std::move(build));
    co_return record;
}

// One builder of the accessibility pass, on the discovery queue.
rt::Task<std::optional<CapturedWindow>> buildAXWindow(WindowDiscovery discovery,
                                                      Application application,
                                                      ax::AXUIElementRef applicationElement,
                                                      FreshIDs fresh, AXCandidate candidate) {
    // The block answers an optional record, so a builder may yield none.
    auto build = [builder = discovery.builder(), application, applicationElement, fresh,
                  candidate = std::move(candidate)]() -> std::optional<CapturedWindow> {
        return builder.buildFromAX(candidate, *application, applicationElement, *fresh);
    };
    auto record = co_await onAXQueue(std::move(build));
    co_return record;
}

// Answers none only when the content fetch fails or times out, so the caller can tell a failed
// pass from one that found nothing.
rt::Task<std::optional<Records>> runSCKPass(WindowDiscovery discovery, Application application,
                                            WindowIDs excluded) {
    const pid_t pid = application->processIdentifier();
    auto content = co_await withTimeout(WindowDiscovery::kTimeLimit,
                                        &WindowDiscovery::fetchShareableContent);
    if (!content) co_return std::nullopt;
    // The content covers every application: keep this one's windows before any per-window work.
    std::vector<sck::SCWindow> candidates;
    for (const sck::SCWindow& window : (*content)->windows()) {
        const auto& owner = window.owningApplication();
        // Windows with no owning application, windows of another process, and windows among the
        // excluded ids are dropped.
        if (owner && owner->processID() == pid && !excluded.contains(window.windowID())) {
            candidates.push_back(window);
        }
    }
    // The fresh ids are read before the empty check, so the repository is consulted even when no
    // window qualifies.
    const FreshIDs fresh = freshPreviewIDs(discovery, pid);
    // With no candidates the answer is an empty list, not none, so the caller still logs found=0.
    if (candidates.empty()) co_return Records{};
    auto transform = [discovery, application, fresh](sck::SCWindow window) {
        return buildSCKWindow(discovery, application, fresh, std::move(window));
    };
    auto records = co_await buildWithinLimit(std::move(candidates), std::move(transform));
    co_return std::optional<Records>(std::move(records));
}

rt::Task<Records> runAXPass(WindowDiscovery discovery, Application application,
                            WindowIDs excluded) {
    const pid_t pid = application->processIdentifier();
    const FreshIDs fresh = freshPreviewIDs(discovery, pid);
    // The block hands its list back through `collected`, written before the continuation
    // resumes this task and read only after. (An optional list as the block's own answer trips
    // a false maybe-uninitialized report of g++ 12 in sanitizer builds.)
    auto collected = std::make_shared<std::vector<AXCandidate>>();
    // The task's stop token goes to the collection, which returns an empty list as soon as a stop
    // is requested.
    auto token = co_await rt::currentToken();
    auto collect = [discovery, application, pid, collected, token,
                    excluded = std::move(excluded)]() -> std::optional<bool> {
        *collected = discovery.collectAXCandidates(pid, excluded, *application, token);
        return true;
    };
    auto ran = co_await onAXQueue(std::move(collect));
    // A block that did not run counts the same as finding no candidates.
    if (!ran || collected->empty()) co_return Records{};
    // The application element is made once, after collection, and shared by every builder.
    auto applicationElement = vexilo::application(pid);
    auto transform = [discovery, application, applicationElement, fresh](AXCandidate candidate) {
        return buildAXWindow(discovery, application, applicationElement, fresh,
                             std::move(candidate));
    };
    auto records = co_await buildWithinLimit(std::move(*collected), std::move(transform));
    co_return records;
}

rt::Task<Records> runDiscover(WindowDiscovery discovery, Application application) {
    Records result;
    // A null application yields an empty list without running any pass.
    if (!application) co_return result;
    const pid_t pid = application->processIdentifier();
    // The screen-capture pass goes first with no exclusions; a failed or timed-out pass adds
    // nothing and logs nothing.
    if (WindowDiscovery::screenCapturePassAllowed()) {
        WindowIDs none;
        auto found = co_await discovery.discoverSCK(application, std::move(none));
        if (found) {
            Logger::debug("SCK discovery complete", foundDetails(pid, found->size()));
            append(result, std::move(*found));
        }
    }
    // The accessibility pass skips every id the first pass found, so no window is reported twice;
    // it runs even when the first pass failed.
    WindowIDs excluded;
    insertIDs(excluded, result);
    auto found = co_await discovery.discoverAX(application, std::move(excluded));
    Logger::debug("AX discovery complete", foundDetails(pid, found.size()));
    append(result, std::move(found));
    co_return result;
}

rt::Task<Records> runDiscoverNew(WindowDiscovery discovery, Application application) {
    Records result;
    if (!application) co_return result;
    const pid_t pid = application->processIdentifier();
    WindowIDs cached;
    // The repository's stored records for the pid give the cached ids; the window server's
    // descriptors give the listed ones.
    insertIDs(cached, discovery.repository->windowsForPID(pid));
    WindowIDs listed;
    for (const auto& descriptor : windowDescriptorsForPid(pid)) listed.insert(descriptor.windowID());
    // With listed ids {3, 5} and cached {3, 5, 8}, nothing is new and both passes are skipped; an
    // empty listing never takes this path.
    if (!listed.empty() && std::ranges::includes(cached, listed)) {
        Logger::debug("discoverNew fast-path: no uncached CG IDs",
                      "pid=" + std::to_string(pid) + ", cached=" + std::to_string(cached.size()));
        co_return result;
    }
    if (WindowDiscovery::screenCapturePassAllowed()) {
        // Stored ids are excluded here, so only windows not yet in the repository are built.
        auto found = co_await discovery.discoverSCK(application, cached);
        if (found) {
            Logger::debug("SCK new-window discovery complete", foundDetails(pid, found->size()));
            append(result, std::move(*found));
        }
    }
    // The passes exclude the stored ids, not the listed ones.
    WindowIDs excluded = std::move(cached);
    insertIDs(excluded, result);
    auto found = co_await discovery.discoverAX(application, std::move(excluded));
    Logger::debug("AX new-window discovery complete", foundDetails(pid, found.size()));
    append(result, std::move(found));
    co_return result;
}

}  // namespace

rt::Task<Records> WindowDiscovery::discover(Application application) const {
    return runDiscover(*this, std::move(application));
}

rt::Task<Records> WindowDiscovery::discoverNew(Application application) const {
    return runDiscoverNew(*this, std::move(application));
}

bool WindowDiscovery::screenCapturePassAllowed() {
    return !isLibraryHeadless() && cachedScreenCaptureAccess();
}

rt::Task<std::optional<Records>> WindowDiscovery::discoverSCK(Application application,
                                                              WindowIDs excluded) const {
    return runSCKPass(*this, std::move(application), std::move(excluded));
}

rt::Task<Records> WindowDiscovery::discoverAX(Application application, WindowIDs excluded) const {
    return runAXPass(*this, std::move(application), std::move(excluded));
}

// The request's callback resumes the awaiting task through the continuation.
rt::Task<std::optional<sck::SCShareableContentRef>> WindowDiscovery::fetchShareableContent() {
    // The continuation carries the content itself, null for an error.
    auto start = [](rt::Continuation<sck::SCShareableContentRef> continuation) {
        sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
            true, true,
            [continuation](sck::SCShareableContentRef content,
                           std::optional<sck::SCStreamError> error) {
                // Any error resumes the caller with null content, which is then answered as none.
                continuation.resume(error ? nullptr : std::move(content));
            });
    };
    auto content = co_await rt::withContinuation<sck::SCShareableContentRef>(
        "fetchShareableContent()", std::move(start));
    if (!content) co_return std::nullopt;
    co_return std::optional<sck::SCShareableContentRef>(std::move(content));
}

bool WindowDiscovery::isAcceptableSCKWindow(const sck::SCWindow& window) const {
    const bool onScreen = window.isOnScreen();
    const std::int64_t layer = window.windowLayer();
    const cg::CGRect& frame = window.frame();
    const auto& owner = window.owningApplication();
    // A window is kept only when it is at least 100 by 100, on layer 0 and on screen; a window 99
    // wide is rejected whatever its other values.
    const bool acceptable = frame.size.width >= 100.0 && frame.size.height >= 100.0 &&
                            layer == 0 && onScreen;
    // Each window is logged either way; a missing owner shows as "?" and a missing title as "nil".
    Logger::debug(acceptable ? "SCK window accepted" : "SCK window rejected",
                  "id=" + std::to_string(window.windowID()) +
                      ", app=" + (owner ? owner->applicationName() : std::string("?")) +
                      ", pid=" + (owner ? std::to_string(owner->processID()) : std::string("?")) +
                      ", title=" + window.title().value_or("nil") +
                      ", onScreen=" + (onScreen ? "true" : "false") +
                      ", layer=" + std::to_string(layer) + ", frame=" + rectangleText(frame));
    return acceptable;
}

std::vector<AXCandidate> WindowDiscovery::collectAXCandidates(
    pid_t pid, const WindowIDs& excluded, const platform::appkit::NSRunningApplication& application,
    std::stop_token stop) const {
    const auto elements = allAXWindows(pid, stop);
    // No elements, or a stop already requested, ends the walk before the window server is asked
    // for descriptors.
    if (elements.empty() || stopRequested(stop)) return {};
    const auto descriptors = windowDescriptorsForPid(pid);
    const auto onScreenSpaces = onScreenSpaceIDs();
    // Grows by the ids accepted here, so that matching never hands one id to two elements.
    WindowIDs taken = excluded;
    std::vector<AXCandidate> candidates;
    for (const auto& element : elements) {
        // A stop requested mid-walk discards the candidates found so far.
        if (stopRequested(stop)) return {};
        if (!enumerator.isStandardWindow(element)) continue;
        const auto id = enumerator.windowID(element, descriptors, taken);
        // Unmatched elements and ids the caller excluded are skipped.
        if (!id || excluded.contains(*id)) continue;
        // The matched id's descriptor is found again by a linear search over the process's
        // descriptors.
        const auto descriptor = std::ranges::find_if(
            descriptors, [&](const CGWindowDescriptor& d) { return d.windowID() == *id; });
        if (descriptor == descriptors.end()) continue;
        if (!enumerator.isEligibleWindow(*id, *descriptor)) continue;
        if (!enumerator.acceptWindow(element, *id, *descriptor, application, onScreenSpaces,
                                     OffScreenWindows::reject)) {
            continue;
        }
        Logger::debug("AX window accepted", "pid=" + std::to_string(pid) + ", id=" +
                                                std::to_string(*id) + ", bounds=" +
                                                rectangleText(descriptor->bounds()));
        taken.insert(*id);
        // Each candidate keeps its element, id and descriptor, so the builder need not match them
        // again.
        candidates.push_back({element, *id, *descriptor});
    }
    return candidates;
}

}  // namespace vexilo
