#include "demo/WindowServicesDemo.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/stage/StageManagerHoverDetector.h"
#include "app/stage/WindowFocus.h"
#include "app/stage/WindowLists.h"
#include "demo/TextTable.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "sim/World.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/discovery/WindowOperations.h"
#include "vexilo/discovery/WindowRepository.h"
#include "vexilo/discovery/WindowSet.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vistrel::WindowInfo;

namespace {

struct Runner {
    template <class T>
    T onMain(rt::Task<T> task) {
        auto handle = rt::spawn(rt::mainQueue(), std::move(task));
        runtime.runUntil([&] { return handle.isFinished(); }, 1min);
        if constexpr (!std::is_void_v<T>) return *handle.result();
    }
    rt::DeterministicRuntime runtime;
};

// The window lists' view of the library: the records of its store, most recent interaction
// first, read without discovery; `scan` discovers an application's windows into the store, as
// the library's tracking would.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef app) override {
        auto stored = repository_->windowsForPID(app->processIdentifier());
        std::ranges::stable_sort(stored, [](const auto& a, const auto& b) {
            return a.lastInteractionTime() > b.lastInteractionTime();
        });
        co_return stored;
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override { co_return; }

    rt::Task<void> scan(appkit::NSRunningApplicationRef app) {
        auto found = co_await discovery_.discover(app);
        repository_->storeDiscovered(app->processIdentifier(),
                                     vexilo::WindowSet(found.begin(), found.end()));
    }

  private:
    std::shared_ptr<vexilo::WindowRepository> repository_ =
        std::make_shared<vexilo::WindowRepository>();
    vexilo::WindowDiscovery discovery_{repository_, {}, {}};
};

// Discovers every regular application into the store, on the current Space and then on each
// other Space of the main display (the user visits it and comes back), so that the store holds
// windows of Spaces that do not show.
void fillStore(sim::World& world, Runner& runner, StoredWindows& library) {
    auto scanAll = [&] {
        for (const auto& app : appkit::NSWorkspace::shared().runningApplications()) {
            if (app->activationPolicy() == appkit::NSApplicationActivationPolicyRegular) {
                runner.onMain(library.scan(app));
            }
        }
    };
    scanAll();
    const auto current = world.windowServer().currentSpace(1);
    for (const auto& space : world.windowServer().spaces()) {
        if (space.display != 1 || space.absoluteLevel != 0 || space.id == current) continue;
        world.windowServer().setCurrentSpace(space.id);
        scanAll();
    }
    if (current) world.windowServer().setCurrentSpace(*current);
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

// The platform calls made since the journal was cleared, one a line, without the loader's.
std::string journalText(const sim::World& world) {
    std::string out;
    for (const auto& e : world.journal()) {
        if (e.call == "dlopen" || e.call == "dlsym" || e.call == "NSRunningApplication") continue;
        out += "      " + e.area + " " + e.call;
        if (!e.element.empty()) out += " " + e.element;
        if (!e.name.empty()) out += " " + e.name;
        out += "\n";
    }
    return out;
}

// Brings the window forward one way and reports the calls it took and where the window ended.
template <class Focus>
std::string focusReport(sim::World& world, Runner& runner, const std::string& what,
                        const WindowInfo& window, Focus focus) {
    world.clearJournal();
    focus();
    runner.runtime.advance(1s);  // the delayed raises have run
    const auto state = world.window(window.id());
    const bool front = !world.windowServer().windowOrder().empty() &&
                       world.windowServer().windowOrder().front() == window.id();
    const std::string calls = journalText(world);
    const auto lines = std::ranges::count(calls, '\n');
    return "    " + what + " " + std::to_string(window.id()) + " \"" + window.title() +
           "\": " + std::to_string(lines) + " calls, now " +
           (state && state->minimized ? "minimised" : "shown") + (front ? ", in front" : "") +
           "\n" + calls;
}

}  // namespace

SceneOutput windowServicesDemo(sim::World& world) {
    Runner runner;
    // The scene brings a minimised window of a strip's application to the front: the back
    // window of the first group of two or more windows is minimised before the library looks.
    for (const auto& tile : world.stageManager().tiles()) {
        if (tile.windows.size() < 2) continue;
        world.minimize(tile.windows.back());
        break;
    }
    auto library = std::make_shared<StoredWindows>();
    fillStore(world, runner, *library);
    const auto tiles =
        world.stageManager().tiles();  // where the script points, as a user would look
    if (tiles.empty())
        return skipped("the desktop has no Stage Manager strip (no application off stage)");

    TextTable table({"tile", "application", "id", "title", "active", "another Space", "minimised"});
    std::optional<WindowInfo> elsewhere, minimized;
    appkit::NSRunningApplicationRef elsewhereApp, minimizedApp;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const cg::CGRect f = tiles[i].frame;
        const auto group = vistrel::StageManagerHoverDetector::groupAtPoint(
            f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
        if (!group) continue;
        auto windows = runner.onMain(vistrel::windowsForGroup(library, group->windowIDs));
        if (!windows) {
            table.addRow({std::to_string(i + 1), "-", "-", "(no window list)", "", "", ""});
            continue;
        }
        const std::string name = windows->application->localizedName().value_or("?");
        for (const auto& w : windows->windows) {
            table.addRow({std::to_string(i + 1), name, std::to_string(w.id()), w.title(),
                          yesNo(w.isActive()), yesNo(w.isOnAnotherSpace()),
                          yesNo(w.isMinimized())});
        }
        // The application's whole list, for a window on another Space and a minimised one.
        for (const auto& w : runner.onMain(vistrel::windowsForApp(library, windows->application))) {
            if (w.isOnAnotherSpace() && !elsewhere) {
                elsewhere = w;
                elsewhereApp = windows->application;
            }
            if (w.isMinimized() && !minimized) {
                minimized = w;
                minimizedApp = windows->application;
            }
        }
    }
    std::string text = "Window lists of the strip's tiles:\n" + table.render("  ");

    text += "\nBringing windows to the front:\n";
    const std::vector<std::pair<std::optional<WindowInfo>, appkit::NSRunningApplicationRef>>
        chosen = {{elsewhere, elsewhereApp}, {minimized, minimizedApp}};
    for (const auto& [found, owner] : chosen) {
        if (!found) continue;
        const WindowInfo window = *found;
        const appkit::NSRunningApplicationRef app = owner;
        const std::string kind = window.isMinimized() ? "minimised" : "on another Space";
        text += "  A window " + kind + ":\n";
        text += focusReport(world, runner, "focusWindow", window,
                            [&] { vistrel::focusWindow(window, app); });
        if (window.isMinimized()) {
            // Minimised again through the library, for the fallback to restore it.
            auto record = *window.capturedWindow();
            record.setIsMinimized(false);
            (void)runner.onMain(vexilo::minimize(record));
        }
        text += focusReport(world, runner, "fallback alone for", window,
                            [&] { vistrel::focusWindowManually(window, app); });
    }
    if (!elsewhere) text += "    (no window on another Space)\n";
    if (!minimized) text += "    (no window minimised)\n";
    return {text};
}

}  // namespace demo
