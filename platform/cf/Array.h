// The platform's array object: an immutable ordered list of platform objects.
#pragma once

#include <optional>
#include <vector>

#include "platform/cf/Object.h"

namespace platform::cf {

class Array final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    const std::vector<TypeRef>& values() const { return values_; }
    CFIndex count() const { return static_cast<CFIndex>(values_.size()); }
    // The value at `index`; null when the index is out of range.
    TypeRef at(CFIndex index) const;

    // Element-wise CFEqual, in order.
    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    Array(Token, std::vector<TypeRef> values) : values_(std::move(values)) {}

private:
    std::vector<TypeRef> values_;
};

using ArrayRef = std::shared_ptr<const Array>;
using CFArrayRef = ArrayRef;

CFTypeID CFArrayGetTypeID();
ArrayRef makeArray(std::vector<TypeRef> values);
inline CFIndex CFArrayGetCount(const ArrayRef& array) { return array ? array->count() : 0; }

// The elements of `array` that are of type T, or nothing when any element is of another type
// (the "list of T" that callers ask for: one stray element makes the whole list unreadable).
template <class T>
std::optional<std::vector<std::shared_ptr<const T>>> arrayOf(const TypeRef& value) {
    auto array = cast<Array>(value);
    if (!array) return std::nullopt;
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(array->values().size());
    for (const auto& v : array->values()) {
        auto t = cast<T>(v);
        if (!t) return std::nullopt;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace platform::cf
