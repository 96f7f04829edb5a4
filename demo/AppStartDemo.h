// The application's start, as a person meets it: the demo's first scenes run the application
// through its entry, VistrelApp::main, on the deterministic scheduler, with a person at the
// machine acting while its main loop runs, and tell with virtual times what the application did:
// its grant checks (each platform check and its answer), the status item, the bootstrap, the
// onboarding window's steps and bring-forwards, the hover panel, and the termination steps.
//
// "App start" runs on the demo's scenario with the grants it gives, which its heading names
// (demo/scenarios/desktop.json gives both): the bare status item in the menu bar, the own
// process an accessory, the bootstrap at launch, then the pointer resting on a tile shows the
// panel, and a quit. Pictures in <out>/snapshots/app-start-*.png.
//
// "First launch" runs on demo/scenarios/first-launch.json (no grant given): the onboarding as a
// new user goes through it: welcome, the system's prompt over the lowered window, System
// Settings in front, the Accessibility grant found and the window brought forward, the Screen
// Recording step 600 ms later, "Checking…", back without the grant, the grant, "Finish", the
// window gone, the bootstrap, and the panel working. Pictures in
// <out>/snapshots/first-launch-*.png.
#pragma once

#include "demo/Scene.h"

namespace demo {

SceneOutput appStartScene(SceneContext& scene);
SceneOutput firstLaunchScene(SceneContext& scene);

}  // namespace demo
