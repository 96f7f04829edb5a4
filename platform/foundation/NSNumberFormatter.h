// The number formatter: numbers as a person reads them, in a locale's conventions (its decimal
// separator, grouping and minus sign), with a stated number of fraction digits and rounding
// mode, formatted by ICU. Without a locale of its own it follows the current locale as it is
// when it formats. Every number the views show goes through one. A formatter is a value; use
// one from one thread at a time.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSLocale.h"

namespace platform::foundation {

class NSNumberFormatter {
  public:
    enum class RoundingMode { ceiling, floor, down, up, halfEven, halfDown, halfUp };

    std::optional<NSLocale> locale;  // absent: the current locale at each format
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 3;
    RoundingMode roundingMode = RoundingMode::halfEven;
    bool usesGroupingSeparator = true;

    // `number` in the formatter's style: "1,234.5", "0,40", "−3"; NaN as "NaN" and the
    // infinities as "∞" and "-∞" (each in the locale's symbols). Fraction digits outside 0 to
    // 15 are clamped there; a maximum below the minimum is raised to it.
    std::string stringFromNumber(double number) const;
};

}  // namespace platform::foundation
