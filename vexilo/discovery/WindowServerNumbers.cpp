#include "vexilo/discovery/WindowServerNumbers.h"

#include "platform/cf/Boolean.h"

namespace vexilo {

namespace cf = platform::cf;

namespace {

// Numbers are immutable, so every Boolean shares one of two: reading the on-screen flag of each
// entry of a long window list makes nothing.
const cf::NumberRef& booleanNumber(const cf::Boolean& boolean) {
    static const cf::NumberRef one = cf::makeNumber(1), zero = cf::makeNumber(0);
    return boolean.value() ? one : zero;
}

}  // namespace

cf::NumberRef numberValue(const cf::TypeRef& value) {
    if (auto number = cf::cast<cf::Number>(value)) return number;
    if (auto boolean = cf::cast<cf::Boolean>(value)) return booleanNumber(*boolean);
    return nullptr;
}

const cf::Number* numberAt(const cf::Dictionary& entry, const cf::StringKey& key) {
    const cf::TypeRef* value = entry.find(key);
    if (!value) return nullptr;
    if (cf::isa<cf::Number>(*value)) return &static_cast<const cf::Number&>(**value);
    if (cf::isa<cf::Boolean>(*value)) {
        return booleanNumber(static_cast<const cf::Boolean&>(**value)).get();
    }
    return nullptr;
}

}  // namespace vexilo
