// How the simulated machine captures windows beyond the hardware capture: the public window
// image (CGWindowListCreateImage, no image of another application's window without the Screen
// Recording grant) and the screen-capture framework's single-window capture, the
// size of a window's picture (a window whose application Stage Manager holds in the strip is
// captured tile-sized, at most 156 x 112 pixels with its proportions kept, while its
// accessibility frame stays full size; a picture smaller than the window, there or at a
// configured size, is the whole window drawn at its size and scaled into it), the count of blocking captures (the hardware capture,
// the public window image; the framework's request is asynchronous and may start anywhere) and
// frame reads made on the main thread.
//
// Not simulated: shadows, the cursor and clipping (the configuration is recorded, not applied),
// and a capture of several windows into one image.
#pragma once

#include "sim/WindowDrawing.h"

namespace sim {

class World;
struct WindowState;

struct SimWindowCapture {
    // The picture a capture of `w` draws: the window at its size, its image tile-sized when off
    // stage.
    // World's lock held.
    static DrawnWindow drawnForCapture(World& world, const WindowState& w);
    // Counts a capture (or, with `frameRead`, a frame read) made on the main thread. World's
    // lock held.
    static void noteThread(World& world, bool frameRead);
};

}  // namespace sim
