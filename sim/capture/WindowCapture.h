// How the simulated machine draws a window for a capture: the hardware capture and the public
// window image (answered by the window server's backend, windowserver/WindowServerBackend.h) and
// the screen-capture framework's single-window capture (ScreenCaptureBackend.h) all draw the
// window at its size (DrawnWindow, WindowDrawing.h). The window server's captures of a window
// whose application Stage Manager holds in the strip are tile-sized, at most 156 x 112 pixels
// with its proportions kept, while its accessibility frame stays full size (the framework's
// capture keeps its configured size); a picture smaller than the window, there or at a
// configured size, is the whole window drawn at its size and scaled into it.
//
// Not simulated: shadows, the cursor and clipping (the configuration is recorded, not applied),
// and a capture of several windows into one image.
#pragma once

#include "sim/WindowDrawing.h"

namespace sim {

class Kernel;
struct WindowState;

// The picture a capture of `w` draws: the window at its size, its image tile-sized when its
// application is in the strip (which is brought up to date first). The kernel's lock is held.
DrawnWindow drawnForCapture(Kernel& kernel, const WindowState& w);

}  // namespace sim
