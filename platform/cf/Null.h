// The platform's null object (kCFNull): a value that says "nothing" where a container needs an
// object. It is not a null reference: a dictionary entry holding it is present.
#pragma once

#include "platform/cf/Object.h"

namespace platform::cf {

class Null final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    bool isEqual(const Object&) const override { return true; }
    CFHashCode hash() const override { return 0x4e554c4c; }
    std::string description() const override { return "<null>"; }

    struct Token {};
    explicit Null(Token) {}
};

using NullRef = std::shared_ptr<const Null>;
using CFNullRef = NullRef;

CFTypeID CFNullGetTypeID();
// The one null object (kCFNull).
const NullRef& null();

}  // namespace platform::cf
