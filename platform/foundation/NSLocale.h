// Locales: a locale identifier ("en_US", "de_DE", "fr_CH") and what numbers look like in it
// (decimal and grouping separators, minus sign), from ICU's data. The current locale is the
// process's: "en_US" until a host (a test, the simulated machine's region setting) changes it
// at run time, which posts NSCurrentLocaleDidChangeNotification on the default notification
// centre so that what shows numbers can show them again. Safe from any thread.
#pragma once

#include <string>

#include "platform/foundation/NSNotification.h"

namespace platform::foundation {

inline const NSNotificationName NSCurrentLocaleDidChangeNotification =
    "NSCurrentLocaleDidChangeNotification";

class NSLocale {
  public:
    // A locale by identifier; an identifier ICU does not know stands for the root locale's
    // conventions (as the platform answers for an unknown one), under the name given.
    explicit NSLocale(std::string localeIdentifier);

    // The process's current locale, as it is now.
    static NSLocale currentLocale();
    // Makes `localeIdentifier` the current locale and, when it changed, posts
    // NSCurrentLocaleDidChangeNotification (on the calling thread, after the change).
    static void setCurrentLocale(std::string localeIdentifier);

    const std::string& localeIdentifier() const { return identifier_; }
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;
    std::string minusSign() const;

    friend bool operator==(const NSLocale& a, const NSLocale& b) {
        return a.identifier_ == b.identifier_;
    }

  private:
    std::string identifier_;
};

}  // namespace platform::foundation
