/*
 * Builds the library report one regular application at a time. For each one it gives a table of
 * accessibility windows read through the library's typed reads, and a table of window-server
 * windows with level and Spaces. It then replays the window rules on every accessibility window
 * the library can reach, and captures each window-server window, handing each image straight to
 * the caller's sink. A permissions line and the Spaces holding on-screen windows come first, and
 * the accessibility canary's answer comes last. An application that gives no answer to the windows
 * read gets one line and no tables.
 */
#include "demo/LibraryReport.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "demo/TextTable.h"
#include "platform/appkit/NSWorkspace.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/ScreenshotService.h"
#include "vexilo/discovery/SystemPermissions.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace demo {

namespace {

namespace appkit = platform::appkit;
using platform::ax::AXUIElementRef;
using platform::cg::CGWindowID;

// AXRead has two layers. An empty outer value means the read got no answer ("(no answer)"). An
// empty inner value means it answered without a value ("-"). Only a present value reaches show.
template <class T, class Show>
std::string shown(const vexilo::AXRead<T>& read, Show show) {
    if (!read) return "(no answer)";
    if (!*read) return "-";
    return show(**read);
}

std::string text(const vexilo::AXRead<std::string>& read) {
    return shown(read, [](const std::string& s) { return s; });
}

std::string yesNo(const vexilo::AXRead<bool>& read) {
    return shown(read, [](bool b) { return std::string(b ? "yes" : "no"); });
}

// Whole numbers: 220.4 and 90.6 read "220, 91".
std::string pair(double a, double b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f, %.0f", a, b);
    return buffer;
}

std::vector<std::string> windowRow(const AXUIElementRef& window) {
    return {
        text(vexilo::title(window)),
        text(vexilo::role(window)),
        text(vexilo::subrole(window)),
        shown(vexilo::position(window),
              [](const platform::cg::CGPoint& p) { return pair(p.x, p.y); }),
        shown(vexilo::size(window),
              [](const platform::cg::CGSize& s) { return pair(s.width, s.height); }),
        yesNo(vexilo::isMinimized(window)),
        yesNo(vexilo::isFullScreen(window)),
    };
}

// Comma-separated in the given order, e.g. {1, 3} reads "1, 3"; an empty list reads "none".
std::string spaceList(const std::vector<vexilo::SpaceID>& spaces) {
    std::string out;
    for (auto space : spaces) out += (out.empty() ? "" : ", ") + std::to_string(space);
    return out.empty() ? "none" : out;
}

std::string serverTable(const std::vector<vexilo::CGWindowDescriptor>& descriptors) {
    // The main connection is fetched once and used for every window's level and Spaces queries.
    const auto connection = vexilo::mainConnectionID();
    TextTable table({"id", "title", "bounds", "alpha", "level", "on screen", "spaces"});
    for (const auto& d : descriptors) {
        char alpha[16];
        std::snprintf(alpha, sizeof alpha, "%.2f", d.alpha());
        const auto& b = d.bounds();
        table.addRow({std::to_string(d.windowID()), d.title().value_or("-"),
                      pair(b.origin.x, b.origin.y) + ", " + pair(b.size.width, b.size.height),
                      alpha, std::to_string(vexilo::windowLevel(connection, d.windowID())),
                      d.isOnScreen() ? "yes" : "no",
                      spaceList(vexilo::spacesForWindow(connection, d.windowID()))});
    }
    return table.render("    ");
}

std::string verdictText(vexilo::WindowAcceptance verdict) {
    switch (verdict) {
        case vexilo::WindowAcceptance::accepted:
            return "accepted";
        case vexilo::WindowAcceptance::ghost:
            return "rejected: ghost window";
        case vexilo::WindowAcceptance::staleSpace:
            return "rejected: ghost window with stale space ID";
        case vexilo::WindowAcceptance::notMainWindow:
            return "rejected: off screen in no Space, not the main window";
    }
    // Reached only for a value outside the enumerators listed above.
    return "?";
}

// The rules in the order discovery applies them; the first that fails names the verdict.
struct Verdict {
    // Stays "-" when the element is rejected before a window id is found.
    std::string id = "-";
    std::string text;
};

Verdict judge(const AXUIElementRef& element,
              const std::vector<vexilo::CGWindowDescriptor>& descriptors,
              const appkit::NSRunningApplication& app,
              const std::set<vexilo::SpaceID>& onScreenSpaces, std::set<CGWindowID>& taken) {
    // The checks run in this order: standard window, id, window-server match, eligibility,
    // acceptance. That order decides which rejection is named when several would apply.
    const vexilo::WindowEnumerator rules;
    if (!rules.isStandardWindow(element)) return {"-", "rejected: not a standard window"};
    // taken is shared by all rows of one application and grows only on acceptance, so each element
    // is judged with the ids that earlier rows claimed.
    const auto id = rules.windowID(element, descriptors, taken);
    if (!id) return {"-", "rejected: no window id"};
    Verdict v{std::to_string(*id), ""};
    auto descriptor =
        std::ranges::find_if(descriptors, [&](const auto& d) { return d.windowID() == *id; });
    if (descriptor == descriptors.end()) {
        v.text = "rejected: no window-server window";
    } else if (!rules.isEligibleWindow(*id, *descriptor)) {
        v.text = "rejected: not eligible (size, opacity or level)";
    } else {
        const auto verdict = rules.acceptance(element, *id, *descriptor, app, onScreenSpaces,
                                              vexilo::OffScreenWindows::reject);
        if (verdict == vexilo::WindowAcceptance::accepted) taken.insert(*id);
        v.text = verdictText(verdict);
    }
    return v;
}

std::string acceptanceTable(const appkit::NSRunningApplication& app,
                            const std::set<vexilo::SpaceID>& onScreenSpaces) {
    const pid_t pid = app.processIdentifier();
    // Descriptors and the AXWindows list are read once per table; each element allAXWindows
    // reaches is then checked against both.
    const auto descriptors = vexilo::windowDescriptorsForPid(pid);
    const auto listed = vexilo::windows(vexilo::application(pid));
    std::set<CGWindowID> taken;
    TextTable table({"id", "title", "reached through", "verdict"});
    for (const auto& element : vexilo::allAXWindows(pid)) {
        // inList is false both when the list read gave no answer and when the list lacks the
        // element, so either case reads "remote token only". Elements are compared with CFEqual.
        const bool inList = listed && *listed && std::ranges::any_of(**listed, [&](const auto& e) {
                                return platform::cf::CFEqual(e, element);
                            });
        const Verdict v = judge(element, descriptors, app, onScreenSpaces, taken);
        table.addRow({v.id, text(vexilo::title(element)),
                      inList ? "AXWindows" : "remote token only", v.text});
    }
    return table.render("    ");
}

const char* describe(vexilo::ScreenshotError error) {
    switch (error) {
        case vexilo::ScreenshotError::permissionDenied: return "permission denied";
        case vexilo::ScreenshotError::captureFailure: return "the window server gave no image";
        case vexilo::ScreenshotError::invalidWindow: return "invalid window";
        case vexilo::ScreenshotError::timeout: return "timed out";
    }
    // Reached only for a value outside the enumerators listed above.
    return "failed";
}

// Captures each window through the library's capture service, as its users do, and hands each
// image to `keep`; the line says how many images came back and why the others did not.
std::string captureAll(const std::vector<vexilo::CGWindowDescriptor>& descriptors,
                       const ImageSink& keep, LibraryReport& report) {
    const vexilo::ScreenshotService service{.headless = false};
    std::size_t captured = 0;
    std::set<std::string> refusals;
    for (const auto& d : descriptors) {
        auto image = service.capture(d.windowID());
        if (image) {
            // Once the sink refuses, no further image is offered, in this application or any later
            // one, because report is shared. Capturing still goes on, so the count covers every
            // window.
            if (!report.imageRefused) {
                if (keep(d.windowID(), *image)) {
                    ++report.imagesKept;
                } else {
                    report.imageRefused = true;
                }
            }
            ++captured;
        } else {
            // A set keeps each reason once, sorted, however many windows failed for it.
            refusals.insert(describe(image.error()));
        }
    }
    // Example: 5 descriptors, 3 images and 2 timeouts give "Captures: 3 of 5; timed out".
    std::string line = "  Captures: " + std::to_string(captured) + " of " + std::to_string(descriptors.size());
    for (const auto& why : refusals) line += "; " + why;
    return line + "\n";
}

std::string permissionLine() {
    const auto state = vexilo::SystemPermissions::shared()->currentState();
    std::string line = "Permissions: accessibility ";
    line += state.accessibilityGranted ? "granted" : "not granted";
    line += ", screen recording ";
    line += state.screenCaptureGranted ? "granted" : "not granted (window images are refused)";
    return line + "\n";
}

}  // namespace

// A coroutine that produces the whole report without suspending in between; one report object
// carries the sink's counters across all applications.
platform::runtime::Task<LibraryReport> libraryReport(ImageSink keep) {
    LibraryReport report;
    std::ostringstream out;
    out << permissionLine();
    const auto onScreenSpaces = vexilo::onScreenSpaceIDs();
    out << "Spaces with on-screen windows: "
        << spaceList(std::vector<vexilo::SpaceID>(onScreenSpaces.begin(), onScreenSpaces.end()))
        << "\n\n";
    for (const auto& app : appkit::NSWorkspace::shared().runningApplications()) {
        // Only regular applications are listed; every other activation policy is skipped.
        if (app->activationPolicy() != appkit::NSApplicationActivationPolicyRegular) continue;
        const pid_t pid = app->processIdentifier();
        out << app->localizedName().value_or("?") << " (pid " << pid << ", "
            << app->bundleIdentifier().value_or("no bundle id")
            << (app->isHidden() ? ", hidden" : "") << ")\n";
        const auto windows = vexilo::windows(vexilo::application(pid));
        // An empty outer read means no answer. An answered read with no list still gets an empty
        // table through value_or.
        if (!windows) {
            out << "  the application does not answer\n\n";
            continue;
        }
        TextTable table(
            {"title", "role", "subrole", "position", "size", "minimised", "full screen"});
        for (const auto& window : windows->value_or(std::vector<AXUIElementRef>{})) {
            table.addRow(windowRow(window));
        }
        out << table.render("  ");
        const auto descriptors = vexilo::windowDescriptorsForPid(pid);
        out << "  Window server:\n" << serverTable(descriptors);
        out << "  Window rules:\n" << acceptanceTable(*app, onScreenSpaces);
        out << captureAll(descriptors, keep, report) << "\n";
    }
    // The canary runs once, after every application has been reported.
    const bool answers = vexilo::runAXCanary();
    out << "Accessibility health probe: " << (answers ? "answers" : "does not answer") << "\n";
    report.text = out.str();
    co_return report;
}

}  // namespace demo
