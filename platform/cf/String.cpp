/*
 * Registers the string type once and builds immutable shared strings that compare by their bytes,
 * hashed from the text alone so that hashOf agrees with hash.
 */
#include "platform/cf/String.h"

#include <functional>

namespace platform::cf {

CFTypeID String::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFString");
    return id;
}

CFTypeID CFStringGetTypeID() { return String::staticTypeID(); }

StringRef makeString(std::string_view text) {
    return std::make_shared<const String>(String::Token{}, std::string(text));
}

bool String::isEqual(const Object& other) const {
    // Requires other to be a String, since no type check happens here.
    return value_ == static_cast<const String&>(other).value_;
}

CFHashCode String::hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::string String::description() const { return "\"" + value_ + "\""; }

}  // namespace platform::cf
