/*
 * Gives platform objects identity-based default equality, hashing and description, and keeps a
 * process-wide list of type names whose positions are the type ids. The null-tolerant CF*
 * functions are built on both. CFEqual compares type ids before calling isEqual, so isEqual only
 * ever receives an object of its own type.
 */
#include "platform/cf/Object.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace platform::cf {

namespace {

struct TypeRegistry {
    std::mutex mutex;
    std::vector<std::string> names;  // guarded by mutex; names[id - 1]
};

TypeRegistry& registry() {
    static TypeRegistry instance;
    return instance;
}

}  // namespace

bool Object::isEqual(const Object& other) const { return this == &other; }

// Hashes the object's address, so the default hash agrees with the identity equality above.
CFHashCode Object::hash() const { return reinterpret_cast<std::uintptr_t>(this) >> 4; }

std::string Object::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + CFCopyTypeIDDescription(typeID()) + " " + address + ">";
}

CFTypeID registerTypeID(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.names.emplace_back(name);
    // The id is the new size, so the first name gets 1 and names[id - 1] finds it again.
    // Registering the same name twice gives two ids.
    return r.names.size();
}

std::string CFCopyTypeIDDescription(CFTypeID typeID) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (typeID == 0 || typeID > r.names.size()) return {};
    return r.names[typeID - 1];
}

CFTypeID CFGetTypeID(const TypeRef& object) { return object ? object->typeID() : 0; }

bool CFEqual(const TypeRef& a, const TypeRef& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->typeID() != b->typeID()) return false;
    return a->isEqual(*b);
}

CFHashCode CFHash(const TypeRef& object) { return object ? object->hash() : 0; }

std::string CFCopyDescription(const TypeRef& object) {
    return object ? object->description() : "(null)";
}

}  // namespace platform::cf
