// The library's accessibility error. Only `operationFailed` is ever raised: the application did
// not answer in time (the platform's cannot-complete code). Every other failure of a read is an
// absent value, so no caller handles the platform's numeric codes.
#pragma once

#include <expected>
#include <optional>

namespace vexilo {

enum class AccessibilityError { operationFailed, timeout, invalidElement };

// The result of a read: an error (only `operationFailed`), or a value that may be absent.
template <class T>
using AXRead = std::expected<std::optional<T>, AccessibilityError>;

// A Boolean read as a flag: true only when the read succeeded with true; a failed read or an
// absent value counts as false.
inline bool readsTrue(const AXRead<bool>& read) { return read && read->value_or(false); }

// The result of a write, an action or a registration.
using AXResult = std::expected<void, AccessibilityError>;

}  // namespace vexilo
