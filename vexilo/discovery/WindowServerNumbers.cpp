#include "vexilo/discovery/WindowServerNumbers.h"

#include "platform/cf/Boolean.h"

namespace vexilo {

namespace cf = platform::cf;

cf::NumberRef numberValue(const cf::TypeRef& value) {
    if (auto number = cf::cast<cf::Number>(value)) return number;
    if (auto boolean = cf::cast<cf::Boolean>(value)) {
        // Numbers are immutable, so every Boolean shares one of two: reading the on-screen flag
        // of each entry of a long window list makes nothing.
        static const cf::NumberRef one = cf::makeNumber(1), zero = cf::makeNumber(0);
        return boolean->value() ? one : zero;
    }
    return nullptr;
}

}  // namespace vexilo
