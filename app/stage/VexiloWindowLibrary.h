// The window lists' library in the running application: the facade's store query and preview
// refresh of `Vexilo::shared()`. Built with the facade (the vexilo_tracking library).
#pragma once

#include <memory>

#include "app/stage/WindowLibrary.h"

namespace vistrel {

// The process's one adapter over the facade, made on first use.
const std::shared_ptr<WindowLibrary>& vexiloWindowLibrary();

}  // namespace vistrel
