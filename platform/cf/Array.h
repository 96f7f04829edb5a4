// The platform's array object: an immutable ordered list of platform objects.
#pragma once

#include <cstddef>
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

// An array whose elements are all of type T, read in place: iterating yields each element as a
// `const T&`, without copying the list or any element's handle. Holds the array.
template <class T>
class ArrayView {
public:
    class Iterator {
    public:
        using Base = std::vector<TypeRef>::const_iterator;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(Base it) : it_(it) {}
        const T& operator*() const { return static_cast<const T&>(**it_); }
        const T* operator->() const { return &**this; }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++it_;
            return before;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        Base it_{};
    };

    // `array` must hold only elements of type T (arrayViewOf checks it).
    explicit ArrayView(ArrayRef array) : array_(std::move(array)) {}
    Iterator begin() const { return Iterator(array_->values().begin()); }
    Iterator end() const { return Iterator(array_->values().end()); }
    std::size_t size() const { return array_->values().size(); }
    bool empty() const { return array_->values().empty(); }
    const ArrayRef& array() const { return array_; }

private:
    ArrayRef array_;
};

// `value` as a view of its elements as T, or nothing when it is not an array or any element is
// of another type: arrayOf's all-or-nothing rule without the copy.
template <class T>
std::optional<ArrayView<T>> arrayViewOf(const TypeRef& value) {
    auto array = cast<Array>(value);
    if (!array) return std::nullopt;
    for (const auto& v : array->values()) {
        if (!isa<T>(v)) return std::nullopt;
    }
    return ArrayView<T>(std::move(array));
}

}  // namespace platform::cf
