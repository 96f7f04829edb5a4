/*
 * Formats a double with ICU, building a new ICU formatter on each call from the fields: the locale
 * (or the current one at that moment), the fraction-digit bounds, the rounding mode and grouping.
 * Any ICU failure gives an empty string.
 */
#include "platform/foundation/NSNumberFormatter.h"

#include <unicode/numberformatter.h>

#include <algorithm>

namespace platform::foundation {

namespace {

UNumberFormatRoundingMode icuRounding(NSNumberFormatter::RoundingMode mode) {
    using Mode = NSNumberFormatter::RoundingMode;
    switch (mode) {
        case Mode::ceiling:
            return UNUM_ROUND_CEILING;
        case Mode::floor:
            return UNUM_ROUND_FLOOR;
        case Mode::down:
            return UNUM_ROUND_DOWN;
        case Mode::up:
            return UNUM_ROUND_UP;
        case Mode::halfEven:
            return UNUM_ROUND_HALFEVEN;
        case Mode::halfDown:
            return UNUM_ROUND_HALFDOWN;
        case Mode::halfUp:
            return UNUM_ROUND_HALFUP;
    }
    // Reached only by a value outside the enumerators; it falls back to half-even, the formatter's
    // default.
    return UNUM_ROUND_HALFEVEN;
}

}  // namespace

std::string NSNumberFormatter::stringFromNumber(double number) const {
    const NSLocale in = locale.value_or(NSLocale::currentLocale());
    const int low = std::clamp(minimumFractionDigits, 0, 15);
    // Bounds are clamped to 0–15 and high is raised to low: minimum 4 and maximum 2 give 4 and 4,
    // and minimum 20 gives 15 and 15.
    const int high = std::clamp(std::max(maximumFractionDigits, low), 0, 15);
    const icu::Locale icuLocale = icu::Locale::createCanonical(in.localeIdentifier().c_str());
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted =
        icu::number::NumberFormatter::withLocale(icuLocale)
            .precision(icu::number::Precision::minMaxFraction(low, high))
            .roundingMode(icuRounding(roundingMode))
            .grouping(usesGroupingSeparator ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .formatDouble(number, status);
    std::string out;
    // An empty string is the only sign of an ICU error, here or in the conversion below.
    if (U_FAILURE(status)) return out;
    formatted.toString(status).toUTF8String(out);
    return U_SUCCESS(status) ? out : std::string();
}

}  // namespace platform::foundation
