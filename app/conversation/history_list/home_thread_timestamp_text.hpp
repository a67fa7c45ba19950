#pragma once
// When a thread was last updated, as the history rows and the recent conversations show it: "just now"
// under a minute, the locale's relative phrase under an hour, else the time of day (today), with month
// and day (this year) or with the year too. A time in the future (clock skew) shows the absolute form.
// Calendar days are those of the time zone in use at each call, so a change of the system's zone shows
// at the next render; the views render again every minute.
#include <chrono>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

inline constexpr std::chrono::seconds kHomeThreadTimestampRefresh{60};

struct HomeThreadTimestampLocale {
  WayfernLanguage language = WayfernLanguage::english;  // the "just now" text
  std::string localeIdentifier = "en";                  // ICU locale of the phrases and dates
  std::string timeZone;                                 // an ICU zone id; empty: the system's zone now
};

// The interface language's texts and ICU locale, in the system's zone.
HomeThreadTimestampLocale homeThreadTimestampLocale(WayfernLanguage language);

std::string homeThreadTimestampText(std::chrono::sys_seconds timestamp, std::chrono::system_clock::time_point now,
                                    const HomeThreadTimestampLocale& locale);
std::string homeThreadAbsoluteTimestampText(std::chrono::sys_seconds timestamp, std::chrono::system_clock::time_point now,
                                            const HomeThreadTimestampLocale& locale);

}  // namespace wayfern
