/*
 * Helpers the demo's scenes share over a simulated World on a deterministic runtime.
 * windowRecordOf reads a window's simulated state and wraps it first as the tracking library's
 * captured window, then as the application's record. startTrackingAndPrewarm and
 * stopTrackingAndQuit bracket a scene: tracking starts, virtual time is advanced around front-app
 * switches, and at the end tracking stops, the application quits and Stage Manager is restored.
 * panelCards walks the panel's views once and sorts the cards by what cardShows reports.
 * stepObserving advances virtual time in slices and calls an observer after each one.
 */
#include "demo/DemoRecords.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/stage/ThumbnailGenerator.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

vistrel::WindowInfo windowRecordOf(sim::World& world, platform::cg::CGWindowID id, bool active,
                                   bool anotherSpace) {
    // The World must hold a window of `id`: its state is read through an unchecked dereference.
    const sim::WindowState w = *world.window(id);
    vexilo::CapturedWindow captured({.id = id,
                                     .title = w.title,
                                     .ownerPID = w.pid,
                                     .bounds = w.frame,
                                     .isMinimized = w.minimized,
                                     .isVisible = true,
                                     .axElement = world.windowElement(id)});
    // A window with no title gets an empty title in the record. The captured window is always
    // marked visible.
    return vistrel::WindowInfo({.id = id,
                                .title = w.title.value_or(""),
                                .frame = w.frame,
                                .isMinimized = w.minimized,
                                .isOnAnotherSpace = anotherSpace,
                                .isActive = active,
                                .pid = w.pid,
                                .capturedWindow = captured});
}

std::optional<sim::StageTile> tileOf(sim::World& world, pid_t pid) {
    // Answers the first tile whose application matches, or nullopt when Stage Manager shows none
    // for it.
    for (const auto& tile : world.stageManager().tiles()) {
        if (tile.application == pid) return tile;
    }
    return std::nullopt;
}

void startTrackingAndPrewarm(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                             pid_t application) {
    using namespace std::chrono_literals;
    // The front application is read before anything runs, so the same one can be brought back at
    // the end. Three 2-second advances make 6 seconds of virtual time in all.
    const auto front = world.frontmost();
    runtime.runUntilIdle();
    vexilo::Vexilo::shared()->start();
    runtime.advance(2s);
    (void)vistrel::ThumbnailGenerator::shared();
    world.activate(application);
    runtime.advance(2s);
    // When nothing was in front, `application` stays frontmost.
    if (front) world.activate(*front);
    runtime.advance(2s);
}

void stopTrackingAndQuit(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                         pid_t application, bool stageManagerWasOn) {
    vexilo::Vexilo::shared()->stop();
    world.quit(application);
    world.stageManager().setEnabled(stageManagerWasOn);
    // Running until idle lets the work queued by the quit and the Stage Manager change finish
    // before the scene goes on.
    runtime.runUntilIdle();
}

std::string cardShows(const platform::ui::InspectedView& card) {
    // The image tag is checked first, so a card tagged with both an image and a placeholder counts
    // as an image. Any opacity below 1 counts as dimmed.
    if (auto image = card.find("card.image"))
        return image->opacity() < 1 ? "its image, dimmed, with the badge" : "its image";
    if (card.find("card.offStage")) return "the off-stage placeholder";
    if (card.find("card.minimized")) return "the minimised placeholder";
    if (card.find("card.anotherSpace")) return "the another-Space placeholder";
    return "the spinner";
}

std::string panelCards(const sim::World& world, const vistrel::PreviewPanelController& controller) {
    const auto& panel = controller.panel();
    if (!panel || !panel->isVisible() || !panel->contentView()) return "no panel";
    auto& host = panel->contentView()->host();
    // The host is rebuilt first, so the walk sees the current cards.
    host.rebuildIfNeeded();
    // One walk of the panel finds every card: a card's view is the first view of its tag, as a
    // find of that tag would answer, so a panel of many cards is not walked once per card.
    std::unordered_map<std::string, platform::ui::InspectedView> cards;
    const auto tagged = platform::ui::Inspector(host).findWhere([](const auto& view) {
        const auto tag = view.tag();
        return tag && tag->starts_with("card.");
    });
    // try_emplace keeps the first view of each tag and ignores later duplicates.
    for (const auto& view : tagged) cards.try_emplace(*view.tag(), view);
    std::vector<std::string> images, placeholders, others;
    for (const auto id : controller.stableWindowOrder()) {
        const auto card = cards.find("card." + std::to_string(id));
        // A window in the order with no card view is skipped. The count below still uses the full
        // order, so "3 cards" can come with only 2 images and 0 placeholders.
        if (card == cards.end()) continue;
        const auto window = world.window(id);
        // A window gone from the World gets the empty title, written as two quotes.
        const std::string title = "\"" + (window ? window->title.value_or("") : "") + "\"";
        const std::string shows = cardShows(card->second);
        // Sorting goes by cardShows' wording: the two image forms, then the placeholder forms, and
        // the spinner falls into `others`.
        if (shows.starts_with("its image")) {
            images.push_back(title);
        } else if (shows.ends_with("placeholder")) {
            placeholders.push_back(title + ": " + shows);
        } else {
            others.push_back(title + ": " + shows);
        }
    }
    // For two items "A" and "B" with count 2 this gives "2 images (\"A\", \"B\")". A single item
    // is wrapped as " (A)", and an empty list leaves just the count.
    const auto listed = [](std::size_t count, std::string_view one, std::string_view many,
                           const std::vector<std::string>& items) {
        std::string text = counted(count, one, many);
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i == 0 ? " (" : ", ") + items[i] + (i + 1 == items.size() ? ")" : "");
        return text;
    };
    std::string text = counted(controller.stableWindowOrder().size(), "card", "cards") + ", " +
                       listed(images.size(), "image", "images", images) + ", " +
                       listed(placeholders.size(), "placeholder", "placeholders", placeholders);
    if (!others.empty())
        text += ", " + listed(others.size(), "still loading", "still loading", others);
    return text;
}

std::filesystem::path sceneDefaultsFile(const std::string& name) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the name "hover" resolves to /tmp/vistrel2/hover.
    return std::filesystem::path(home ? home : "/tmp") / "vistrel2" / name;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    // Only exactly one takes the singular, so zero reads "0 windows".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string stampedLine(std::chrono::nanoseconds sinceStart, const std::string& what) {
    char stamp[32];
    // A width of 6 with 2 decimals right-aligns the seconds: 1.5 seconds gives "    1.50 s  "
    // before the text.
    std::snprintf(stamp, sizeof stamp, "  %6.2f s  ",
                  std::chrono::duration<double>(sinceStart).count());
    return stamp + what + "\n";
}

void stepObserving(platform::runtime::DeterministicRuntime& runtime,
                   platform::runtime::Duration span, platform::runtime::Duration step,
                   const std::function<void()>& observe, const std::function<bool()>& until) {
    // A span of zero or less runs only what is due now and observes once, without advancing the
    // clock.
    if (span <= platform::runtime::Duration::zero()) {
        runtime.runUntilIdle();
        observe();
        return;
    }
    const auto end = runtime.now() + span;
    // `until` is checked before each step. For a 1-second span in 300-millisecond steps, the
    // advances are 300, 300, 300 and 100 milliseconds, with four observations, ending exactly at
    // `end`.
    while (runtime.now() < end && !(until && until())) {
        runtime.advance(std::min<platform::runtime::Duration>(step, end - runtime.now()));
        observe();
    }
}

}  // namespace demo
