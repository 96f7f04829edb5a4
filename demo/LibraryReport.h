// What the window library sees of the simulated desktop: for every regular application a table
// of its windows through the library's typed accessibility reads, its window-server windows,
// and the verdict of the window rules on each of its accessibility windows (the ones
// "AXWindows" lists and the ones only remote tokens reach); then whether the accessibility
// health probe answers. The window images captured on the way come back with the text, for the
// caller to write out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Task.h"

namespace demo {

struct LibraryReport {
    std::string text;
    std::vector<std::pair<platform::cg::CGWindowID, platform::cf::ImageRef>> captures;
};

platform::runtime::Task<LibraryReport> libraryReport();

}  // namespace demo
