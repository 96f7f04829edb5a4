// The platform's dictionary object: an immutable map from platform objects (mostly strings) to
// platform objects, keyed by CFEqual and CFHash. Lookups keep "key missing" apart from "value of
// another type", which callers of window lists and accessibility values depend on.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cf/Object.h"

namespace platform::cf {

enum class LookupError {
    missing,    // no entry for the key
    wrongType,  // an entry whose value is of another type
};

class Dictionary final : public Object {
public:
    using Entry = std::pair<TypeRef, TypeRef>;

    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    CFIndex count() const { return static_cast<CFIndex>(entries_.size()); }
    // Entries in the order they were first given (a later duplicate key replaced the value).
    const std::vector<Entry>& entries() const { return entries_; }

    // Whether every key is a string (known from the making, so asking costs nothing).
    bool hasOnlyStringKeys() const { return onlyStringKeys_; }

    // The value for `key`; null when there is none.
    TypeRef value(const TypeRef& key) const;
    TypeRef value(std::string_view key) const;  // a string key

    template <class T>
    std::expected<std::shared_ptr<const T>, LookupError> valueOfType(std::string_view key) const {
        TypeRef v = value(key);
        if (!v) return std::unexpected(LookupError::missing);
        auto t = cast<T>(v);
        if (!t) return std::unexpected(LookupError::wrongType);
        return t;
    }

    // Same keys, and CFEqual values for each key; order plays no part.
    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    Dictionary(Token, std::vector<Entry> entries);

private:
    std::vector<Entry> entries_;
    std::unordered_multimap<CFHashCode, std::size_t> index_;  // key hash -> entry position
    bool onlyStringKeys_ = true;
};

using DictionaryRef = std::shared_ptr<const Dictionary>;
using CFDictionaryRef = DictionaryRef;

CFTypeID CFDictionaryGetTypeID();
// Entries with a null key or a null value are left out (the platform's dictionaries hold
// neither); for a repeated key the last value wins.
DictionaryRef makeDictionary(std::vector<Dictionary::Entry> entries);
DictionaryRef makeDictionary(std::vector<std::pair<std::string, TypeRef>> entries);
inline CFIndex CFDictionaryGetCount(const DictionaryRef& d) { return d ? d->count() : 0; }

}  // namespace platform::cf
