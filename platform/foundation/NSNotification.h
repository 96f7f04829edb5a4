// A notification as the platform's notification centres carry it: a name, the object that
// posted it (or none) and a user info table whose values have their own types, so that a
// receiver tells a missing key from a value of another type the way the platform's callers do.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::foundation {

using NSNotificationName = std::string;
// The object a notification is about, compared by identity; null is "no object".
using NSObjectRef = std::shared_ptr<const void>;
// The user info: each value keeps the type it was posted with.
using NSUserInfo = std::map<std::string, std::any, std::less<>>;

class NSNotification {
  public:
    explicit NSNotification(NSNotificationName name, NSObjectRef object = nullptr,
                            std::optional<NSUserInfo> userInfo = std::nullopt)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    const NSNotificationName& name() const { return name_; }
    const NSObjectRef& object() const { return object_; }
    const std::optional<NSUserInfo>& userInfo() const { return userInfo_; }

    // The user-info value under `key` when it has type T; null when there is no user info, no
    // such key, or a value of another type.
    template <class T>
    const T* userInfoValue(std::string_view key) const {
        if (!userInfo_) return nullptr;
        auto it = userInfo_->find(key);
        return it == userInfo_->end() ? nullptr : std::any_cast<T>(&it->second);
    }

  private:
    NSNotificationName name_;
    NSObjectRef object_;
    std::optional<NSUserInfo> userInfo_;
};

}  // namespace platform::foundation
