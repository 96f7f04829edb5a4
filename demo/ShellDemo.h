// The demo's shell scene: the platform pieces the application's shell stands on, on one
// desktop. Two status items in the menu bar, the first with its menu open; the standard about
// panel; the settings-window component with three placeholder panes; the accessibility prompt
// over a window, and System Settings brought forward on the privacy pane by its address. The
// picture goes to `out/snapshots/shell.png`; the report lists what each piece shows. Runs on
// the deterministic scheduler.
#pragma once

#include "demo/Scene.h"

namespace demo {

SceneOutput shellScene(SceneContext& scene);

}  // namespace demo
