/*
 * Plays a timed script on the simulated desktop while a live report follows it through the
 * library. The Dock gets an item for each regular process, and then the report is created, which
 * starts the library. Each step changes the world or calls the report, then sleeps on the runtime
 * so the library can notice before the next step. Each step runs only if its application (Mail,
 * Notes or Photos) is present, and the report's timeline is the result.
 */
#include "demo/FacadeScript.h"

#include <chrono>
#include <memory>
#include <optional>

#include "demo/FacadeReport.h"
#include "demo/Processes.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Spawn.h"
#include "sim/dock/Dock.h"

namespace demo {

namespace rt = platform::runtime;
using namespace std::chrono_literals;

namespace {

rt::Task<std::string> play(sim::World* world) {
    sim::Dock dock(*world, world->accessibility());
    for (const auto& p : world->processes()) {
        if (p.policy == platform::appkit::NSApplicationActivationPolicyRegular)
            dock.addItem(p.name);
    }
    // The report lives in the coroutine frame until the end of `play`; `finish` is called before
    // that.
    FacadeReport report;
    (void)co_await rt::sleep(1s);

    const auto mail = pidNamed(*world, "Mail");
    const auto notes = pidNamed(*world, "Notes");
    // Photos: the watchers' script that follows needs the other applications.
    const auto quitter = pidNamed(*world, "Photos");
    if (mail) {
        // The watch is armed before the badge is set, so the change from no badge to "3" is
        // caught.
        report.followBadge(*mail);
        report.note("(the Dock shows 3 on Mail)");
        dock.setBadge("Mail", "3");
        (void)co_await rt::sleep(1500ms);
    }
    if (notes) {
        report.note("(Notes opens \"Packing list\")");
        world->openWindow(*notes, {.title = "Packing list"});
        (void)co_await rt::sleep(1s);
        // Each report task is created first and then awaited by move; the listing runs before the
        // close, so the timeline shows "Packing list" before it goes.
        auto list = report.listWindows(*notes);
        co_await std::move(list);
        auto close = report.closeWindow(*notes, "Packing list");
        co_await std::move(close);
        (void)co_await rt::sleep(1s);
    }
    if (quitter) {
        // Photos is set to ignore the polite request, so the terminate with a 1.0 timeout is
        // followed 1.5 s later by a forced quit.
        world->workspace().setQuitBehaviour(*quitter, {sim::QuitBehaviour::Kind::ignoresTerminate});
        const auto first = world->process(*quitter)->windows;
        // The title of the process's first window, or an empty one when it has none.
        const auto title = first.empty() ? std::string() : world->window(first.front())->title;
        auto ask =
            report.quit(*quitter, title.value_or(""), vexilo::Vexilo::QuitMode::terminate, 1.0);
        co_await std::move(ask);
        (void)co_await rt::sleep(1500ms);
        auto force = report.quit(*quitter, title.value_or(""),
                                 vexilo::Vexilo::QuitMode::forceTerminate, 1.0);
        co_await std::move(force);
        (void)co_await rt::sleep(1s);
    }
    if (mail) {
        report.note("(the Dock clears Mail's badge)");
        // Clearing the badge makes the armed watch note "none".
        dock.setBadge("Mail", std::nullopt);
        (void)co_await rt::sleep(1500ms);
    }
    co_return report.finish();
}

}  // namespace

// The script is spawned on the main queue, the thread the report's constructor expects, and its
// timeline is awaited.
rt::Task<std::string> facadeDemo(sim::World& world) {
    auto script = play(&world);
    auto played = rt::spawn(rt::mainQueue(), std::move(script));
    auto text = co_await played;
    co_return text;
}

}  // namespace demo
