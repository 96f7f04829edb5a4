// What the window library sees of the simulated desktop: for every regular application a table
// of its windows through the library's typed accessibility reads, its window-server windows,
// and the verdict of the window rules on each of its accessibility windows (the ones
// "AXWindows" lists and the ones only remote tokens reach); then whether the accessibility
// health probe answers. Each window image captured on the way goes to the caller as soon as it
// is made, so that a desktop of thousands of windows never holds all their images at once.
#pragma once

#include <functional>
#include <string>

#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Task.h"

namespace demo {

// Takes one captured window image; false when it could not keep it (none is offered after).
using ImageSink = std::function<bool(platform::cg::CGWindowID, const platform::cf::ImageRef&)>;

struct LibraryReport {
    std::string text;
    int imagesKept = 0;         // the images the sink took
    bool imageRefused = false;  // the sink could not keep one
};

platform::runtime::Task<LibraryReport> libraryReport(ImageSink keep);

}  // namespace demo
