// How the library reads numbers out of the window server's loosely typed answers. The
// platform's Booleans are numbers there (0 and 1), so a key that should hold a number accepts
// either; anything else is "not a number".
#pragma once

#include "platform/cf/Dictionary.h"
#include "platform/cf/Number.h"
#include "platform/cf/Object.h"

namespace vexilo {

// The value as a number, or null when it is neither a number nor a Boolean.
platform::cf::NumberRef numberValue(const platform::cf::TypeRef& value);
// The same for the value of `key` in `entry`, read in place: no reference is taken, so reading a
// field of every entry of a long window list costs a lookup and nothing more. Valid while the
// entry lives.
const platform::cf::Number* numberAt(const platform::cf::Dictionary& entry,
                                     const platform::cf::StringKey& key);

}  // namespace vexilo
