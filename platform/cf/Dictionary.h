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

// A string key with its hash worked out once, for lookups of one key in many dictionaries (the
// same field of every entry of a long window list).
class StringKey {
  public:
    explicit StringKey(std::string_view text);
    std::string_view text() const { return text_; }
    CFHashCode hash() const { return hash_; }

  private:
    std::string_view text_;  // not owned: a key is made from a constant
    CFHashCode hash_;
};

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
    // The value for `key` where it is stored, without taking a reference to it; null when there
    // is none. Valid while the dictionary lives.
    const TypeRef* find(const StringKey& key) const;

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
    // The position of the entry whose key has hash `h` and satisfies `same`, or npos.
    template <class Same>
    std::size_t positionOf(CFHashCode h, const Same& same) const;

    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
    // Up to this many entries a lookup walks the key hashes in order, which touches less memory
    // than a hash table (a window-list entry has eight keys).
    static constexpr std::size_t kWalkedEntries = 16;

    std::vector<Entry> entries_;
    std::vector<CFHashCode> hashes_;  // the hash of each entry's key, in the entries' order
    // key hash -> entry position; made only for dictionaries of more than kWalkedEntries
    std::unordered_multimap<CFHashCode, std::size_t> index_;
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
