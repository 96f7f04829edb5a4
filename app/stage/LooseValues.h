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

// The value as a T when it is a number that converts to T without loss.
template <class T>
std::optional<T> exactNumber(const platform::cf::TypeRef& value) {
    auto number = platform::cf::cast<platform::cf::Number>(value);
    if (!number) return std::nullopt;
    return number->exactly<T>();
}

}  // namespace vistrel
