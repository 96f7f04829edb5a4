#include "app/stage/LooseValues.h"

#include <algorithm>

namespace vistrel {

namespace cf = platform::cf;

cf::DictionaryRef stringKeyedDictionary(const cf::TypeRef& value) {
    auto dictionary = cf::cast<cf::Dictionary>(value);
    return dictionary && dictionary->hasOnlyStringKeys() ? dictionary : nullptr;
}

std::optional<cf::ArrayView<cf::Dictionary>> stringKeyedDictionaries(const cf::TypeRef& value) {
    auto list = cf::arrayViewOf<cf::Dictionary>(value);
    if (!list) return std::nullopt;
    if (!std::ranges::all_of(*list, &cf::Dictionary::hasOnlyStringKeys)) return std::nullopt;
    return list;
}

cf::ArrayView<cf::Dictionary> stringKeyedDictionariesOrEmpty(const cf::TypeRef& value) {
    if (auto list = stringKeyedDictionaries(value)) return std::move(*list);
    static const cf::ArrayRef empty = cf::makeArray({});
    return cf::ArrayView<cf::Dictionary>(empty);
}

}  // namespace vistrel
