/*
 * Provides the two shared Boolean objects, each made lazily on first request, and compares
 * Booleans by value.
 */
#include "platform/cf/Boolean.h"

namespace platform::cf {

CFTypeID Boolean::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFBoolean");
    return id;
}

CFTypeID CFBooleanGetTypeID() { return Boolean::staticTypeID(); }

bool Boolean::isEqual(const Object& other) const {
    return value_ == static_cast<const Boolean&>(other).value_;
}

// Made once on first call and returned by reference, so every caller gets the same object.
const BooleanRef& booleanTrue() {
    static const BooleanRef instance = std::make_shared<const Boolean>(Boolean::Token{}, true);
    return instance;
}

const BooleanRef& booleanFalse() {
    static const BooleanRef instance = std::make_shared<const Boolean>(Boolean::Token{}, false);
    return instance;
}

}  // namespace platform::cf
