/*
 * Turns an accessibility result code into the spelling of its constant, so a log line reads
 * kAXErrorCannotComplete instead of a bare negative number. A code not in the table comes out as
 * its number instead.
 */
#include "platform/ax/AXError.h"

namespace platform::ax {

std::string describeAXError(AXError error) {
    // Each case returns its constant's own name. A code added to AXError.h without a case here is
    // printed only as its number.
    switch (error) {
        case kAXErrorSuccess:
            return "kAXErrorSuccess";
        case kAXErrorFailure:
            return "kAXErrorFailure";
        case kAXErrorIllegalArgument:
            return "kAXErrorIllegalArgument";
        case kAXErrorInvalidUIElement:
            return "kAXErrorInvalidUIElement";
        case kAXErrorInvalidUIElementObserver:
            return "kAXErrorInvalidUIElementObserver";
        case kAXErrorCannotComplete:
            return "kAXErrorCannotComplete";
        case kAXErrorAttributeUnsupported:
            return "kAXErrorAttributeUnsupported";
        case kAXErrorActionUnsupported:
            return "kAXErrorActionUnsupported";
        case kAXErrorNotificationUnsupported:
            return "kAXErrorNotificationUnsupported";
        case kAXErrorNotImplemented:
            return "kAXErrorNotImplemented";
        case kAXErrorNotificationAlreadyRegistered:
            return "kAXErrorNotificationAlreadyRegistered";
        case kAXErrorNotificationNotRegistered:
            return "kAXErrorNotificationNotRegistered";
        case kAXErrorAPIDisabled:
            return "kAXErrorAPIDisabled";
        case kAXErrorNoValue:
            return "kAXErrorNoValue";
        case kAXErrorParameterizedAttributeUnsupported:
            return "kAXErrorParameterizedAttributeUnsupported";
        case kAXErrorNotEnoughPrecision:
            return "kAXErrorNotEnoughPrecision";
        // Any other value, a positive one included, prints as signed decimal: -25299 gives
        // "-25299".
        default:
            return std::to_string(error);
    }
}

}  // namespace platform::ax
