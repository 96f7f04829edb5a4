#include "vexilo/discovery/WindowServerNumbers.h"

#include "platform/cf/Boolean.h"

namespace vexilo {

namespace cf = platform::cf;

cf::NumberRef numberValue(const cf::TypeRef& value) {
    if (auto number = cf::cast<cf::Number>(value)) return number;
    if (auto boolean = cf::cast<cf::Boolean>(value))
        return cf::makeNumber(boolean->value() ? 1 : 0);
    return nullptr;
}

}  // namespace vexilo
