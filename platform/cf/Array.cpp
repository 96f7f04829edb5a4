/*
 * An immutable vector of platform objects with bounds-checked access. Equality, hashing and
 * description walk the elements in order through CFEqual, CFHash and CFCopyDescription.
 */
#include "platform/cf/Array.h"

namespace platform::cf {

CFTypeID Array::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFArray");
    return id;
}

CFTypeID CFArrayGetTypeID() { return Array::staticTypeID(); }

ArrayRef makeArray(std::vector<TypeRef> values) {
    return std::make_shared<const Array>(Array::Token{}, std::move(values));
}

// An out-of-range index gives null instead of failing; for example, index 3 in a 3-element array
// returns null.
TypeRef Array::at(CFIndex index) const {
    if (index < 0 || index >= count()) return nullptr;
    return values_[static_cast<std::size_t>(index)];
}

// The cast is unchecked, so `other` must be an Array. Lengths are compared before any element, and
// nested arrays compare recursively through CFEqual.
bool Array::isEqual(const Object& other) const {
    const auto& o = static_cast<const Array&>(other);
    if (values_.size() != o.values_.size()) return false;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!CFEqual(values_[i], o.values_[i])) return false;
    }
    return true;
}

// Seeded with the count and combined in order, so both length and order enter the hash, as they do
// in isEqual.
CFHashCode Array::hash() const {
    CFHashCode h = values_.size();
    for (const auto& v : values_) h = hashCombine(h, CFHash(v));
    return h;
}

// Elements describing as a and b give "[a, b]".
std::string Array::description() const {
    std::string out = "[";
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (i) out += ", ";
        out += CFCopyDescription(values_[i]);
    }
    return out + "]";
}

}  // namespace platform::cf
