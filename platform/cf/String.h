// The platform's string object: a UTF-8 text. Equality is byte equality, as the platform's own
// string comparison is literal; comparisons "as Unicode text" belong to the foundation helper.
#pragma once

#include <string>
#include <string_view>

#include "platform/cf/Object.h"

namespace platform::cf {

class String final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    const std::string& value() const { return value_; }

    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override { return hashOf(value_); }
    std::string description() const override;

    // The hash of a string object holding `text`, so that lookups by text need no object.
    static CFHashCode hashOf(std::string_view text);

    struct Token {};
    String(Token, std::string value) : value_(std::move(value)) {}

private:
    std::string value_;
};

using StringRef = std::shared_ptr<const String>;
using CFStringRef = StringRef;

CFTypeID CFStringGetTypeID();
StringRef makeString(std::string_view text);

}  // namespace platform::cf
