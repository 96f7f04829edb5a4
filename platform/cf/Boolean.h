// The platform's two Boolean objects. There are exactly two, shared process-wide; a number is
// not a Boolean, though bridgeToBool (Number.h) reads 0 and 1 as one.
#pragma once

#include "platform/cf/Object.h"

namespace platform::cf {

class Boolean final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    bool value() const { return value_; }

    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override { return value_ ? 1 : 0; }
    std::string description() const override { return value_ ? "true" : "false"; }

    struct Token {};
    Boolean(Token, bool value) : value_(value) {}

private:
    bool value_;
};

using BooleanRef = std::shared_ptr<const Boolean>;
using CFBooleanRef = BooleanRef;

CFTypeID CFBooleanGetTypeID();
// The shared true and false objects (kCFBooleanTrue, kCFBooleanFalse).
const BooleanRef& booleanTrue();
const BooleanRef& booleanFalse();
inline const BooleanRef& makeBoolean(bool value) { return value ? booleanTrue() : booleanFalse(); }
inline bool CFBooleanGetValue(const BooleanRef& boolean) { return boolean && boolean->value(); }

}  // namespace platform::cf
