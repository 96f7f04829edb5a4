// How the application reads the window server's loosely typed answers: a list of dictionaries
// keyed by strings, and a number that converts exactly to a given integer type. Anything of
// another shape is nothing, which callers turn into an empty answer.
#pragma once

#include <optional>
#include <vector>

#include "platform/cf/CF.h"

namespace vistrel {

// The value as a dictionary whose keys are all strings; null for any other shape.
platform::cf::DictionaryRef stringKeyedDictionary(const platform::cf::TypeRef& value);
// The value as a list of such dictionaries, read in place (nothing is copied, so a long window
// list costs a look at each key and no more); nothing when it is not a list or any entry is not
// one.
std::optional<platform::cf::ArrayView<platform::cf::Dictionary>> stringKeyedDictionaries(
    const platform::cf::TypeRef& value);
// The same, with an empty list for any other shape.
platform::cf::ArrayView<platform::cf::Dictionary> stringKeyedDictionariesOrEmpty(
    const platform::cf::TypeRef& value);

// Calls `visit` with each entry of `value`, in order, when it is a list of dictionaries keyed by
// strings, checking each entry's shape as it goes, so that a long list is walked once. Answers
// false, at the first entry of another shape or when `value` is not a list: what `visit`
// gathered is then to be dropped, as for an answer of another shape.
template <class Visit>
bool visitStringKeyedDictionaries(const platform::cf::TypeRef& value, Visit&& visit) {
    namespace cf = platform::cf;
    const auto array = cf::cast<cf::Array>(value);
    if (!array) return false;
    for (const cf::TypeRef& entry : array->values()) {
        if (!cf::isa<cf::Dictionary>(entry)) return false;
        const auto& dictionary = static_cast<const cf::Dictionary&>(*entry);
        if (!dictionary.hasOnlyStringKeys()) return false;
        visit(dictionary);
    }
    return true;
}

// The value as a T when it is a number that converts to T without loss.
template <class T>
std::optional<T> exactNumber(const platform::cf::TypeRef& value) {
    auto number = platform::cf::cast<platform::cf::Number>(value);
    if (!number) return std::nullopt;
    return number->exactly<T>();
}

// The value for `key` in `dictionary` as a T when it is a number that converts to T without
// loss; read in place, for the fields of every entry of a long list.
template <class T>
std::optional<T> exactNumber(const platform::cf::Dictionary& dictionary,
                             const platform::cf::StringKey& key) {
    const platform::cf::TypeRef* value = dictionary.find(key);
    if (!value || !platform::cf::isa<platform::cf::Number>(*value)) return std::nullopt;
    return static_cast<const platform::cf::Number&>(**value).exactly<T>();
}

}  // namespace vistrel
