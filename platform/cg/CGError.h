// The window server's result codes, as its calls answer them.
#pragma once

#include <cstdint>

namespace platform::cg {

using CGError = std::int32_t;

// Success is 0 and every failure code here is 1000 or above. CGGetDisplaysWithRect answers
// kCGErrorIllegalArgument for a null count pointer and kCGErrorNoneAvailable when no display
// backend is installed.
inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorFailure = 1000;
inline constexpr CGError kCGErrorIllegalArgument = 1001;
inline constexpr CGError kCGErrorInvalidConnection = 1002;
inline constexpr CGError kCGErrorInvalidContext = 1003;
inline constexpr CGError kCGErrorCannotComplete = 1004;
inline constexpr CGError kCGErrorNotImplemented = 1006;
inline constexpr CGError kCGErrorRangeCheck = 1007;
inline constexpr CGError kCGErrorTypeCheck = 1008;
inline constexpr CGError kCGErrorInvalidOperation = 1010;
inline constexpr CGError kCGErrorNoneAvailable = 1011;

}  // namespace platform::cg
