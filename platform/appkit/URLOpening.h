// The shared workspace's open-URL operation: hands an address to the system, which opens it
// with the application that handles its scheme (System Settings for its deep links). The
// address is passed as data; nothing is run through a shell. With no URL-opening backend
// installed nothing opens.
#pragma once

#include <memory>

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSURL.h"

namespace platform::appkit {

// Whether the system accepted the address for opening.
bool openURL(const NSWorkspace& workspace, const foundation::NSURL& url);

class URLOpeningBackend {
  public:
    virtual ~URLOpeningBackend() = default;
    virtual bool openURL(const foundation::NSURL& url) = 0;
};

// Installs the process's URL-opening backend; nullptr uninstalls it.
void installURLOpeningBackend(std::shared_ptr<URLOpeningBackend> backend);
std::shared_ptr<URLOpeningBackend> installedURLOpeningBackend();

}  // namespace platform::appkit
