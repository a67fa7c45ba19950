#pragma once
// Dates of the account page as the locale writes them, without time. A locale ICU does not know falls
// back to ICU's root locale, so the text is always there. Its numbers: `localeWholeNumberText`.
#include <string>
#include <string_view>

namespace wayfern {

enum class LocaleDateLength {
  medium,  // abbreviated month: "Mar 5, 2026"
  long_,   // full month name, no weekday: "March 5, 2026"
};
// The calendar date of the instant `unixSeconds` after 1970-01-01 00:00 UTC in `timeZoneIdentifier`
// ("UTC", "Europe/Berlin"; an unknown zone reads as UTC).
std::string localeDateText(double unixSeconds, LocaleDateLength length, std::string_view localeIdentifier,
                           std::string_view timeZoneIdentifier);
// The zone the host is set to ("Europe/Berlin"), "UTC" when the host names none ICU can read.
std::string systemTimeZoneIdentifier();

}  // namespace wayfern
