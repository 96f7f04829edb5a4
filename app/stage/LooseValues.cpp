#include "app/stage/LooseValues.h"

#include <algorithm>

namespace vistrel {

namespace cf = platform::cf;

namespace {

bool hasStringKeys(const cf::Dictionary& dictionary) {
    return std::ranges::all_of(dictionary.entries(), [](const auto& entry) {
        return cf::cast<cf::String>(entry.first) != nullptr;
    });
}

}  // namespace

cf::DictionaryRef stringKeyedDictionary(const cf::TypeRef& value) {
    auto dictionary = cf::cast<cf::Dictionary>(value);
    return dictionary && hasStringKeys(*dictionary) ? dictionary : nullptr;
}

std::optional<std::vector<cf::DictionaryRef>> stringKeyedDictionaries(const cf::TypeRef& value) {
    auto list = cf::arrayOf<cf::Dictionary>(value);
    if (!list) return std::nullopt;
    if (!std::ranges::all_of(*list, [](const auto& d) { return hasStringKeys(*d); })) {
        return std::nullopt;
    }
    return list;
}

}  // namespace vistrel
