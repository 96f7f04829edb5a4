/*
 * Maps each window-manipulation error to a fixed English description.
 */
#include "vexilo/discovery/WindowManipulationError.h"

namespace vexilo {

std::string_view localizedDescription(WindowManipulationError error) {
    switch (error) {
        case WindowManipulationError::applicationNotFound:
            return "The owning application could not be found";
        case WindowManipulationError::closeButtonNotFound:
            return "The window's close button could not be found";
        case WindowManipulationError::invalidValue:
            return "Could not create AXValue for the given value";
    }
    // Reached only for a value outside the three named errors, which gets an empty description.
    return {};
}

}  // namespace vexilo
