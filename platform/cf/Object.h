// The base of the platform's loosely typed objects: every value the platform hands out
// (numbers, strings, lists, elements, images, ...) is one of these, shared and immutable,
// with a type id, equality and hashing, so that callers can test "is this a string?" the way
// the platform's own callers do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::cf {

using CFTypeID = std::uint64_t;
using CFHashCode = std::uint64_t;
using CFIndex = std::int64_t;

// One platform object. Subclasses are final and immutable once made (an element's messaging
// time-out is the one piece of mutable state, and it is kept outside equality and hashing).
class Object {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual CFTypeID typeID() const = 0;
    // Called by CFEqual only when both objects have the same type id.
    virtual bool isEqual(const Object& other) const;
    virtual CFHashCode hash() const;
    // A short human-readable form for test output and the simulated machine's journal.
    virtual std::string description() const;

protected:
    Object() = default;
};

using TypeRef = std::shared_ptr<const Object>;
using CFTypeRef = TypeRef;

// A new type id for `name` ("CFNumber", "AXUIElement", ...). Each platform type calls this once,
// from a function-local static; ids are small positive numbers, 0 is never handed out.
CFTypeID registerTypeID(std::string_view name);
// The name a type id was registered with; "" for an unknown id.
std::string CFCopyTypeIDDescription(CFTypeID typeID);

// The type id of `object`; 0 for a null reference.
CFTypeID CFGetTypeID(const TypeRef& object);
// Equal when both are null, the same object, or of one type and equal by that type's rule.
bool CFEqual(const TypeRef& a, const TypeRef& b);
// Equal objects hash alike; a null reference hashes to 0.
CFHashCode CFHash(const TypeRef& object);
// "(null)" for a null reference.
std::string CFCopyDescription(const TypeRef& object);

// The object as a `T` when it has T's type id, else null ("as?" of the platform's callers).
// `T` is a platform type with a static `staticTypeID()`.
template <class T>
std::shared_ptr<const T> cast(const TypeRef& object) {
    if (object && object->typeID() == T::staticTypeID()) {
        return std::static_pointer_cast<const T>(object);
    }
    return nullptr;
}

template <class T>
bool isa(const TypeRef& object) {
    return object && object->typeID() == T::staticTypeID();
}

// Hash and equality functors, so that platform objects can be keys of unordered containers
// under the platform's own rules (two handles for one window are one key).
struct Hash {
    using is_transparent = void;
    std::size_t operator()(const TypeRef& object) const { return CFHash(object); }
};
struct Equal {
    using is_transparent = void;
    bool operator()(const TypeRef& a, const TypeRef& b) const { return CFEqual(a, b); }
};

// Mixes `value` into `seed`; the hashes of the containers and values use it.
inline CFHashCode hashCombine(CFHashCode seed, CFHashCode value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace platform::cf
