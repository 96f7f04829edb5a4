// The demo's status-menu scene: the application launched by its delegate on a machine without
// either grant, its status item in the menu bar, the menu a click opens (the missing grants
// first), the same menu once both grants are given, the about panel, the two pages of the
// maker, two update checks and "Quit" with the delegate's termination steps. Every row is chosen
// through the machine's input, as a person would. Pictures go to `out/snapshots/`:
// `menu-bar.png`, `menu-first-launch.png`, `menu-granted.png`, `about.png`; the report lists
// what each choice did, at its virtual time. Runs on the deterministic scheduler.
#pragma once

#include "demo/Scene.h"

namespace demo {

SceneOutput statusMenuScene(SceneContext& scene);

}  // namespace demo
