/*
 * Implements the immutable dictionary. The constructor drops null keys and values, folds a
 * repeated key into its first position with the last value, and records each key's hash beside it.
 * Every lookup goes through positionOf, which needs an equal hash and a key accepted by the
 * caller's test. It walks the hash list for small dictionaries and uses a hash-to-position
 * multimap once there are more than kWalkedEntries entries. String lookups hash the text with
 * String::hashOf and compare text in place without making a string object, so they find entries
 * only when that hash agrees with CFHash of the stored string key.
 */
#include "platform/cf/Dictionary.h"

#include "platform/cf/String.h"

namespace platform::cf {

CFTypeID Dictionary::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFDictionary");
    return id;
}

CFTypeID CFDictionaryGetTypeID() { return Dictionary::staticTypeID(); }

StringKey::StringKey(std::string_view text) : text_(text), hash_(String::hashOf(text)) {}

template <class Same>
std::size_t Dictionary::positionOf(CFHashCode h, const Same& same) const {
    // An empty index_ is what marks the walking mode. Colliding hashes are told apart by the
    // predicate; since the constructor keeps keys unique, at most one entry passes.
    if (index_.empty()) {
        for (std::size_t i = 0; i < hashes_.size(); ++i) {
            if (hashes_[i] == h && same(entries_[i].first)) return i;
        }
        return kNoEntry;
    }
    auto [first, last] = index_.equal_range(h);
    for (auto it = first; it != last; ++it) {
        if (same(entries_[it->second].first)) return it->second;
    }
    return kNoEntry;
}

Dictionary::Dictionary(Token, std::vector<Entry> entries) {
    entries_.reserve(entries.size());
    hashes_.reserve(entries.size());
    for (auto& [key, value] : entries) {
        // Null keys or values are skipped, so count() can be lower than the number of entries
        // given.
        if (!key || !value) continue;
        const CFHashCode h = CFHash(key);
        // The search covers only the entries kept so far, so a repeated key keeps its first
        // position and takes the later value: (a,1), (b,2), (a,3) give [(a,3), (b,2)].
        const std::size_t at = positionOf(h, [&](const TypeRef& k) { return CFEqual(k, key); });
        if (at != kNoEntry) {
            entries_[at].second = std::move(value);
            continue;
        }
        if (!isa<String>(key)) onlyStringKeys_ = false;
        hashes_.push_back(h);
        entries_.emplace_back(std::move(key), std::move(value));
        // The table is made once the dictionary outgrows the walk, and kept up from then on.
        if (!index_.empty()) {
            index_.emplace(h, entries_.size() - 1);
        } else if (entries_.size() > kWalkedEntries) {
            // When the 17th distinct key arrives, the table is built from all hashes at once; each
            // later key is added as it comes, in the branch above.
            for (std::size_t i = 0; i < hashes_.size(); ++i) index_.emplace(hashes_[i], i);
        }
    }
}

DictionaryRef makeDictionary(std::vector<Dictionary::Entry> entries) {
    return std::make_shared<const Dictionary>(Dictionary::Token{}, std::move(entries));
}

DictionaryRef makeDictionary(std::vector<std::pair<std::string, TypeRef>> entries) {
    std::vector<Dictionary::Entry> converted;
    converted.reserve(entries.size());
    for (auto& [key, value] : entries) converted.emplace_back(makeString(key), std::move(value));
    return makeDictionary(std::move(converted));
}

TypeRef Dictionary::value(const TypeRef& key) const {
    // A null key matches nothing.
    if (!key) return nullptr;
    const std::size_t at =
        positionOf(CFHash(key), [&](const TypeRef& k) { return CFEqual(k, key); });
    return at == kNoEntry ? nullptr : entries_[at].second;
}

namespace {

// Whether `key` is a string object holding `text`, looked at in place.
bool isStringKey(const TypeRef& key, std::string_view text) {
    return isa<String>(key) && static_cast<const String&>(*key).value() == text;
}

}  // namespace

TypeRef Dictionary::value(std::string_view key) const {
    const std::size_t at =
        positionOf(String::hashOf(key), [&](const TypeRef& k) { return isStringKey(k, key); });
    return at == kNoEntry ? nullptr : entries_[at].second;
}

const TypeRef* Dictionary::find(const StringKey& key) const {
    const std::size_t at =
        positionOf(key.hash(), [&](const TypeRef& k) { return isStringKey(k, key.text()); });
    return at == kNoEntry ? nullptr : &entries_[at].second;
}

bool Dictionary::isEqual(const Object& other) const {
    const auto& o = static_cast<const Dictionary&>(other);
    // Neither side holds duplicate keys. So with equal sizes, finding each of this dictionary's
    // keys in the other with an equal value means both hold the same pairs, in any order.
    if (entries_.size() != o.entries_.size()) return false;
    for (const auto& [key, value] : entries_) {
        if (!CFEqual(o.value(key), value)) return false;
    }
    return true;
}

CFHashCode Dictionary::hash() const {
    // Order-independent: a sum over the entries.
    CFHashCode h = entries_.size();
    for (const auto& [key, value] : entries_) h += hashCombine(CFHash(key), CFHash(value));
    return h;
}

std::string Dictionary::description() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        if (!first) out += ", ";
        first = false;
        out += CFCopyDescription(key) + ": " + CFCopyDescription(value);
    }
    return out + "}";
}

}  // namespace platform::cf
