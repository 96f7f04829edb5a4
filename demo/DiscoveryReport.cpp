#include "demo/DiscoveryReport.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

#include "demo/TextTable.h"
#include "platform/appkit/NSWorkspace.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/discovery/WindowOperations.h"
#include "vexilo/discovery/WindowRepository.h"

namespace demo {

namespace {

namespace appkit = platform::appkit;
using vexilo::CapturedWindow;

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

std::string boundsText(const platform::cg::CGRect& r) {
    return number(r.origin.x) + ", " + number(r.origin.y) + ", " + number(r.size.width) + ", " +
           number(r.size.height);
}

template <class T>
std::string optionalText(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

std::string applicationName(pid_t pid) {
    auto app = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    return app ? app->localizedName().value_or("?") : "?";
}

// Discovers every regular application's windows and merges them into the store.
platform::runtime::Task<void> discoverAll(vexilo::WindowDiscovery discovery) {
    for (const auto& app : appkit::NSWorkspace::shared().runningApplications()) {
        if (app->activationPolicy() != appkit::NSApplicationActivationPolicyRegular) continue;
        auto records = co_await discovery.discover(app);
        vexilo::WindowSet set(records.begin(), records.end());
        discovery.repository->storeDiscovered(app->processIdentifier(), std::move(set));
    }
}

std::string recordsTable(const vexilo::WindowRepository& repository) {
    TextTable table({"id", "application", "title", "bounds", "minimised", "owner hidden", "space",
                     "display", "preview"});
    for (const auto& w : repository.allWindows()) {
        table.addRow({std::to_string(w.id()), applicationName(w.ownerPID()),
                      w.title().value_or("-"), boundsText(w.bounds()),
                      w.isMinimized() ? "yes" : "no", w.isOwnerHidden() ? "yes" : "no",
                      optionalText(w.desktopSpace()), optionalText(w.owningDisplayID()),
                      w.cachedPreview() ? "yes" : "no"});
    }
    return table.render("  ");
}

std::string outcome(const vexilo::WindowOperationResult<>& result) {
    if (result) return "done";
    if (const auto* own = std::get_if<vexilo::WindowManipulationError>(&result.error())) {
        std::string text = "failed: ";
        text += vexilo::localizedDescription(*own);
        return text;
    }
    return "failed: the application did not answer";
}

std::optional<CapturedWindow> find(const vexilo::WindowRepository& repository,
                                   bool (*pick)(const CapturedWindow&)) {
    for (const auto& w : repository.allWindows()) {
        if (pick(w)) return w;
    }
    return std::nullopt;
}

// The warnings of the library's log, kept while the demo has the log switched on.
struct Warnings {
    std::mutex mutex;
    std::vector<std::string> lines;  // guarded by mutex
};

// Times the discovery of every application as an embedding application would: the library's
// log switched on with a handler of the demo's own, the block timed by the logger's
// asynchronous helper, which reports it as a warning once it finished.
platform::runtime::Task<std::vector<std::string>> timedDiscovery(
    vexilo::WindowDiscovery discovery) {
    auto warnings = std::make_shared<Warnings>();
    vexilo::Logger::setHandler([warnings](vexilo::Logger::Level level, std::string_view message,
                                          std::optional<std::string_view>) {
        if (level != vexilo::Logger::Level::warning) return;
        std::lock_guard lock(warnings->mutex);
        warnings->lines.emplace_back(message);
    });
    vexilo::Logger::setEnabled(true);
    auto block = [discovery] { return discoverAll(discovery); };  // a named local for g++ 12
    // A negative threshold reports every run, also one that took no time (on the deterministic
    // scheduler time moves only when a simulated call takes time).
    co_await vexilo::Logger::measureAsync("Discovery of every application", std::nullopt, -1.0,
                                          std::move(block));
    vexilo::Logger::setEnabled(false);
    vexilo::Logger::setHandler({});
    std::vector<std::string> lines;
    {
        std::lock_guard lock(warnings->mutex);
        lines = warnings->lines;
    }
    co_return lines;
}

}  // namespace

platform::runtime::Task<std::string> discoveryReport(bool realtime) {
    std::ostringstream out;
    const vexilo::ScreenshotService screenshots{.headless = false};
    const vexilo::WindowEnumerator enumerator{};
    {
        // This store goes before the desktop is discovered again: each store holds an image of
        // every window, and a crowded desktop should not hold two of each.
        auto repository = std::make_shared<vexilo::WindowRepository>();
        const vexilo::WindowDiscovery discovery{repository, screenshots, enumerator};
        const auto timings = co_await timedDiscovery(discovery);
        // On the deterministic scheduler the clock moves only while a simulated call takes time.
        for (const auto& line : timings)
            out << "Library log: " << line << (realtime ? "" : " (virtual time)") << "\n";
        out << "Discovered windows (most recent interaction first):\n"
            << recordsTable(*repository) << "\n";

        auto hiddenMinimised = find(*repository, [](const CapturedWindow& w) {
            return w.isOwnerHidden() && w.isMinimized();
        });
        if (hiddenMinimised) {
            CapturedWindow record = *hiddenMinimised;
            auto result = co_await vexilo::focus(record);
            out << "Focus \"" << record.title().value_or("?") << "\" of "
                << applicationName(record.ownerPID())
                << " (hidden application, minimised window): " << outcome(result) << "\n";
        }
        auto closable = find(*repository, [](const CapturedWindow& w) {
            return !w.isMinimized() && !w.isOwnerHidden() && w.closeButton() != nullptr &&
                   w.subrole() == "AXDialog";
        });
        if (closable) {
            auto result = co_await vexilo::close(*closable);
            out << "Close \"" << closable->title().value_or("?") << "\" of "
                << applicationName(closable->ownerPID()) << ": " << outcome(result) << "\n";
        }
    }
    const auto front = appkit::NSWorkspace::shared().frontmostApplication();
    out << "Frontmost application: " << (front ? front->localizedName().value_or("?") : "none")
        << "\n\n";

    auto after = std::make_shared<vexilo::WindowRepository>();
    const vexilo::WindowDiscovery rediscovery{after, screenshots, enumerator};
    co_await discoverAll(rediscovery);
    out << "The desktop afterwards:\n" << recordsTable(*after);
    co_return out.str();
}

}  // namespace demo
