/*
 * Keeps the current locale identifier in a per-context record behind a mutex and reads number
 * symbols from ICU for any identifier. An NSLocale holds only its identifier, so each symbol call
 * builds ICU's symbols afresh; setCurrentLocale changes the record and then notifies the default
 * centre.
 */
#include "platform/foundation/NSLocale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <mutex>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::foundation {

namespace {

struct CurrentLocale {
    std::mutex mutex;
    std::string identifier = "en_US";  // guarded by mutex
};

constinit const runtime::ContextSlot<CurrentLocale> currentSlot{
    [] { return std::make_shared<CurrentLocale>(); }};

CurrentLocale& current() { return currentSlot.get(); }

std::string symbol(const std::string& identifier,
                   icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
    UErrorCode status = U_ZERO_ERROR;
    // createCanonical normalises the identifier before ICU loads its symbols.
    icu::DecimalFormatSymbols symbols(icu::Locale::createCanonical(identifier.c_str()), status);
    if (U_FAILURE(status)) {
        // ICU calls do nothing when handed a failed status, so it is reset before trying the root
        // locale.
        status = U_ZERO_ERROR;
        symbols = icu::DecimalFormatSymbols(icu::Locale::getRoot(), status);
    }
    std::string out;
    symbols.getSymbol(which).toUTF8String(out);
    return out;
}

}  // namespace

NSLocale::NSLocale(std::string localeIdentifier) : identifier_(std::move(localeIdentifier)) {}

NSLocale NSLocale::currentLocale() {
    CurrentLocale& c = current();
    std::lock_guard lock(c.mutex);
    return NSLocale(c.identifier);
}

void NSLocale::setCurrentLocale(std::string localeIdentifier) {
    CurrentLocale& c = current();
    {
        std::lock_guard lock(c.mutex);
        // Setting the same identifier again posts nothing.
        if (c.identifier == localeIdentifier) return;
        c.identifier = std::move(localeIdentifier);
    }
    // Posted after the lock is released, so an observer that calls currentLocale on this thread
    // reads the new identifier instead of blocking on the mutex.
    NSNotificationCenter::defaultCenter().postNotificationName(NSCurrentLocaleDidChangeNotification,
                                                               nullptr);
}

std::string NSLocale::decimalSeparator() const {
    return symbol(identifier_, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

std::string NSLocale::groupingSeparator() const {
    return symbol(identifier_, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

std::string NSLocale::minusSign() const {
    return symbol(identifier_, icu::DecimalFormatSymbols::kMinusSignSymbol);
}

}  // namespace platform::foundation
