// The application's entry: its description holds the adaptor that creates the one AppDelegate
// and installs it as the shared application's delegate, and main() hands control to the
// application (launch, then the main loop until terminate). The application opens no window
// of its own at launch.
#pragma once

#include <memory>

#include "app/shell/AppDelegate.h"

namespace vistrel {

// Creates one AppDelegate and installs it as the shared application's delegate; keeps it for
// the adaptor's life (the application holds its delegate weakly).
class ApplicationDelegateAdaptor {
  public:
    ApplicationDelegateAdaptor();
    const std::shared_ptr<AppDelegate>& delegate() const { return delegate_; }

  private:
    std::shared_ptr<AppDelegate> delegate_;
};

struct VistrelApp {
    ApplicationDelegateAdaptor appDelegate;

    // The program's entry: makes the application's description (the delegate first), then runs
    // the shared application until it terminates. The delegate lives until this returns.
    static void main();
};

}  // namespace vistrel
