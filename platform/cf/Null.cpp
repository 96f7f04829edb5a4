/*
 * Registers the null type's ID and hands out one shared null instance, built on first use.
 */
#include "platform/cf/Null.h"

namespace platform::cf {

CFTypeID Null::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFNull");
    return id;
}

CFTypeID CFNullGetTypeID() { return Null::staticTypeID(); }

const NullRef& null() {
    static const NullRef instance = std::make_shared<const Null>(Null::Token{});
    return instance;
}

}  // namespace platform::cf
