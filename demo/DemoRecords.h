// What several of the demo's scenes build alike: the application's record of a simulated window
// (as the window lists would build it), the strip's tile of an application, the file of a
// scene's own settings, and a timeline line stamped with the seconds since a scene's start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/panel/PreviewPanelController.h"
#include "app/stage/WindowInfo.h"
#include "platform/cg/CGWindow.h"
#include "platform/cg/Centre.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "sim/World.h"

namespace demo {

// The record of window `id` of the World, active and on another Space as told.
vistrel::WindowInfo windowRecordOf(sim::World& world, platform::cg::CGWindowID id,
                                   bool active = false, bool anotherSpace = false);

// The strip's tile of the application `pid`, if it has one.
std::optional<sim::StageTile> tileOf(sim::World& world, pid_t pid);

// The hover road's bootstrap on the deterministic `runtime`: the library tracking, the process's
// thumbnail generator made, and `application` brought to the front once (the generator prewarms
// its frames into the frame cache) and then behind the application that was in front.
void startTrackingAndPrewarm(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                             pid_t application);

// The end of it: the library stops tracking, `application` quits and Stage Manager is put back
// as it was.
void stopTrackingAndQuit(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                         pid_t application, bool stageManagerWasOn);

// What a card of the panel view shows: "its image", "its image, dimmed, with the badge", a
// placeholder ("the off-stage placeholder", ...) or "the spinner".
std::string cardShows(const platform::ui::InspectedView& card);

// Which cards of the controller's panel show a real image and which a placeholder, in the panel's
// order: "3 cards, 2 images (\"Inbox\", \"Drafts\"), 1 placeholder (\"Archive\": the minimised
// placeholder)"; "no panel" when none shows. Main thread.
std::string panelCards(const sim::World& world, const vistrel::PreviewPanelController& controller);

// The user-defaults file `name` of a scene's own settings, in the configuration directory the
// demo runs with.
std::filesystem::path sceneDefaultsFile(const std::string& name);

// The middle of a rectangle, where the scenes point.
using platform::cg::centre;

// "1 window", "3 windows": `count` with the noun in the number it needs.
std::string counted(std::size_t count, std::string_view one, std::string_view many);

// "  <seconds, 6.2> s  <what>\n".
std::string stampedLine(std::chrono::nanoseconds sinceStart, const std::string& what);

// Lets `span` of virtual time pass on `runtime` in steps of at most `step`, calling `observe`
// after each, and stops early before a step when `until` (if given) answers true; a span of zero
// or less runs what is due now, then observes once.
void stepObserving(platform::runtime::DeterministicRuntime& runtime,
                   platform::runtime::Duration span, platform::runtime::Duration step,
                   const std::function<void()>& observe, const std::function<bool()>& until = {});

}  // namespace demo
