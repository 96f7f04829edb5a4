#include "platform/cf/Dictionary.h"

#include "platform/cf/String.h"

namespace platform::cf {

CFTypeID Dictionary::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFDictionary");
    return id;
}

CFTypeID CFDictionaryGetTypeID() { return Dictionary::staticTypeID(); }

Dictionary::Dictionary(Token, std::vector<Entry> entries) {
    entries_.reserve(entries.size());
    for (auto& [key, value] : entries) {
        if (!key || !value) continue;
        const CFHashCode h = CFHash(key);
        bool replaced = false;
        auto [first, last] = index_.equal_range(h);
        for (auto it = first; it != last; ++it) {
            if (CFEqual(entries_[it->second].first, key)) {
                entries_[it->second].second = std::move(value);
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (!isa<String>(key)) onlyStringKeys_ = false;
        index_.emplace(h, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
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
    if (!key) return nullptr;
    auto [first, last] = index_.equal_range(CFHash(key));
    for (auto it = first; it != last; ++it) {
        if (CFEqual(entries_[it->second].first, key)) return entries_[it->second].second;
    }
    return nullptr;
}

TypeRef Dictionary::value(std::string_view key) const {
    auto [first, last] = index_.equal_range(String::hashOf(key));
    for (auto it = first; it != last; ++it) {
        auto s = cast<String>(entries_[it->second].first);
        if (s && s->value() == key) return entries_[it->second].second;
    }
    return nullptr;
}

bool Dictionary::isEqual(const Object& other) const {
    const auto& o = static_cast<const Dictionary&>(other);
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
