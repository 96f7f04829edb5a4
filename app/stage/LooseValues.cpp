/*
 * Implements the loose-value shape checks. A value is accepted only as a dictionary, or a list of
 * dictionaries, whose keys are all strings; any other shape gives null, nothing, or a shared empty
 * list.
 */
#include "app/stage/LooseValues.h"

#include <algorithm>

namespace vistrel {

namespace cf = platform::cf;

cf::DictionaryRef stringKeyedDictionary(const cf::TypeRef& value) {
    auto dictionary = cf::cast<cf::Dictionary>(value);
    return dictionary && dictionary->hasOnlyStringKeys() ? dictionary : nullptr;
}

std::optional<cf::ArrayView<cf::Dictionary>> stringKeyedDictionaries(const cf::TypeRef& value) {
    auto array = cf::cast<cf::Array>(value);
    if (!array) return std::nullopt;
    // One walk for both checks: a long window list is looked at once.
    const auto stringKeyed = [](const cf::TypeRef& entry) {
        return cf::isa<cf::Dictionary>(entry) &&
               static_cast<const cf::Dictionary&>(*entry).hasOnlyStringKeys();
    };
    if (!std::ranges::all_of(array->values(), stringKeyed)) return std::nullopt;
    return cf::ArrayView<cf::Dictionary>(std::move(array));
}

cf::ArrayView<cf::Dictionary> stringKeyedDictionariesOrEmpty(const cf::TypeRef& value) {
    if (auto list = stringKeyedDictionaries(value)) return std::move(*list);
    // Built once on first use and shared by every later call, so an answer of another shape
    // allocates no new list.
    static const cf::ArrayRef empty = cf::makeArray({});
    return cf::ArrayView<cf::Dictionary>(empty);
}

}  // namespace vistrel
