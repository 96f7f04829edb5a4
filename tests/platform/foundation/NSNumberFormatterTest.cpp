// The number formatter in two locales' conventions (a decimal point and a decimal comma, a
// locale with its own minus sign), with fraction digits, rounding and grouping as set; and the
// current locale changing at run time with its notification.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumberFormatter.h"

namespace platform::foundation {
namespace {

using Mode = NSNumberFormatter::RoundingMode;

// Each case sets up a fresh formatter with the locale, fraction digit limits, rounding mode and
// grouping of the case, then compares the text it prints.
TEST(NSNumberFormatter, FormatsInTheLocalesConventionsWithTheDigitsAndRoundingAsked) {
    struct Case {
        const char* name;
        const char* locale;
        double number;
        int minFraction, maxFraction;
        Mode rounding;
        bool grouping;
        std::string expected;
    };
    // 0.125 is exactly representable, so it is a true half: half-up gives 0.13 and half-even gives
    // 0.12 because 2 is already even. Mode down cuts 2.999 to 2.9 with one digit; 1.5 with minimum
    // 1 and maximum 3 gets no padding past the minimum; sv_SE expects its own minus sign before
    // "3,25" instead of the hyphen; minimum 2 with maximum 0 raises the maximum to 2, so 1 prints
    // as 1.00.
    const Case cases[] = {
        {"two fraction digits with a decimal point", "en_US", 0.4, 2, 2, Mode::halfUp, true,
         "0.40"},
        {"two fraction digits with a decimal comma", "de_DE", 0.4, 2, 2, Mode::halfUp, true,
         "0,40"},
        {"grouping on", "en_US", 1234567.25, 0, 2, Mode::halfEven, true, "1,234,567.25"},
        {"grouping off", "en_US", 1234567.25, 0, 2, Mode::halfEven, false, "1234567.25"},
        {"grouping off with a decimal comma", "de_DE", 1234.5, 1, 1, Mode::halfEven, false,
         "1234,5"},
        {"half-up rounds a half up", "en_US", 0.125, 0, 2, Mode::halfUp, true, "0.13"},
        {"half-even rounds a half to even", "en_US", 0.125, 0, 2, Mode::halfEven, true, "0.12"},
        {"down truncates", "en_US", 2.999, 0, 1, Mode::down, true, "2.9"},
        {"no fraction digits", "en_US", 2.5, 0, 0, Mode::halfUp, true, "3"},
        {"trailing zeros only up to the minimum", "en_US", 1.5, 1, 3, Mode::halfEven, true, "1.5"},
        {"negative with the hyphen minus", "en_US", -3.25, 2, 2, Mode::halfUp, true, "-3.25"},
        {"negative with the locale's minus sign", "sv_SE", -3.25, 2, 2, Mode::halfUp, true,
         "\u22123,25"},
        {"a maximum below the minimum is raised to it", "en_US", 1, 2, 0, Mode::halfUp, true,
         "1.00"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.name);
        NSNumberFormatter f;
        f.locale = NSLocale(c.locale);
        f.minimumFractionDigits = c.minFraction;
        f.maximumFractionDigits = c.maxFraction;
        f.roundingMode = c.rounding;
        f.usesGroupingSeparator = c.grouping;
        EXPECT_EQ(f.stringFromNumber(c.number), c.expected);
    }
}

// NaN and the infinities skip digit formatting and come out as fixed names, with a hyphen minus
// before negative infinity.
TEST(NSNumberFormatter, NumbersThatAreNotFiniteAreNamedNotFormatted) {
    NSNumberFormatter f;
    f.locale = NSLocale("en_US");
    EXPECT_EQ(f.stringFromNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(f.stringFromNumber(std::numeric_limits<double>::infinity()), "∞");
    EXPECT_EQ(f.stringFromNumber(-std::numeric_limits<double>::infinity()), "-∞");
}

TEST(NSLocale, TheCurrentLocaleChangesAtRunTimeAndSaysSoOnceAndAFormatterFollowsIt) {
    // The process is expected to start with en_US as the current locale and a decimal point.
    const NSLocale before = NSLocale::currentLocale();
    EXPECT_EQ(before.localeIdentifier(), "en_US");
    EXPECT_EQ(before.decimalSeparator(), ".");
    std::vector<std::string> seen;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        NSCurrentLocaleDidChangeNotification, nullptr, std::nullopt, [&](const NSNotification&) {
            seen.push_back(NSLocale::currentLocale().localeIdentifier());
        });
    // The formatter is given no locale, so it follows the current one: the same call yields "0.5"
    // before the switch and "0,5" after it.
    NSNumberFormatter f;
    f.minimumFractionDigits = 1;
    EXPECT_EQ(f.stringFromNumber(0.5), "0.5");
    NSLocale::setCurrentLocale("fr_FR");
    NSLocale::setCurrentLocale("fr_FR");  // no change, no notification
    // Setting fr_FR twice posts once, so seen holds a single entry.
    EXPECT_EQ(seen, std::vector<std::string>{"fr_FR"});
    EXPECT_EQ(f.stringFromNumber(0.5), "0,5");
    EXPECT_EQ(NSLocale::currentLocale().decimalSeparator(), ",");
    // Restoring en_US posts a second notification and puts the process-wide current locale back as
    // the test found it.
    NSLocale::setCurrentLocale("en_US");
    EXPECT_EQ(seen.size(), 2u);
    // The observer captures seen by reference, so it is removed before seen goes out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace platform::foundation
