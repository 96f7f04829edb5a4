// The demo's settings scene: the application's delegate launched with both grants, and a person
// at the machine working in its settings window. The login item's registration fails
// (scripted), so the General pane shows the error; "0,75" is typed into the hover delay under a
// decimal-comma locale; "Classic" and "Traffic Light" are chosen on the Preview pane; Screen
// Recording is taken away and given back while the Permissions pane is open; then the window
// is closed and the pointer rests on a tile, whose panel shows in the classic theme with
// traffic lights. Pictures in <out>/snapshots/settings-*.png; the report gives, with virtual
// times, each settings write, each login-item call, the grants the pane showed and the panel.
// Runs on the deterministic scheduler.
#pragma once

#include "demo/Scene.h"

namespace demo {

SceneOutput settingsScene(SceneContext& scene);

}  // namespace demo
