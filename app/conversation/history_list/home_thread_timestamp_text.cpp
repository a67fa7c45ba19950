#include "app/conversation/history_list/home_thread_timestamp_text.hpp"

#include <array>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "app/conversation/history_list/home_text.hpp"

namespace wayfern {

namespace {

std::string utf8Of(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::unique_ptr<icu::TimeZone> timeZoneOf(const HomeThreadTimestampLocale& locale) {
  if (locale.timeZone.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZone)));
}

UDate udateOf(std::chrono::system_clock::time_point time) {
  return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

}  // namespace

std::string homeThreadTimestampText(std::chrono::sys_seconds timestamp, std::chrono::system_clock::time_point now,
                                    const HomeThreadTimestampLocale& locale) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - timestamp);
  if (elapsed >= std::chrono::seconds(0) && elapsed < std::chrono::seconds(60)) {
    return homeText("home.thread.timestamp.justNow", locale.language);
  }
  if (elapsed >= std::chrono::seconds(60) && elapsed < std::chrono::hours(1)) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.localeIdentifier.c_str()), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString phrase;
    formatter.format(static_cast<double>(elapsed.count() / 60), UDAT_DIRECTION_LAST, UDAT_RELATIVE_MINUTES, phrase,
                     status);
    if (U_SUCCESS(status)) return utf8Of(phrase);
  }
  return homeThreadAbsoluteTimestampText(timestamp, now, locale);
}

std::string homeThreadAbsoluteTimestampText(std::chrono::sys_seconds timestamp, std::chrono::system_clock::time_point now,
                                            const HomeThreadTimestampLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(locale.localeIdentifier.c_str());
  const auto zone = timeZoneOf(locale);
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone->clone(), icuLocale, status));
  if (U_FAILURE(status)) return {};
  const auto dayOf = [&](UDate time) {
    calendar->setTime(time, status);
    return std::array{calendar->get(UCAL_ERA, status), calendar->get(UCAL_YEAR, status),
                      calendar->get(UCAL_DAY_OF_YEAR, status)};
  };
  const UDate then = udateOf(timestamp);
  const auto shown = dayOf(then);
  const auto today = dayOf(udateOf(now));
  const bool sameYear = shown[0] == today[0] && shown[1] == today[1];
  const char* skeleton = sameYear && shown[2] == today[2] ? "jmm" : sameYear ? "MMMdjmm" : "yMMMdjmm";
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status)) return {};
  const auto pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  if (U_FAILURE(status)) return {};
  format.setCalendar(*calendar);
  icu::UnicodeString text;
  format.format(then, text);
  return utf8Of(text);
}

HomeThreadTimestampLocale homeThreadTimestampLocale(WayfernLanguage language) {
  return {.language = language, .localeIdentifier = std::string(localeIdentifier(language)), .timeZone = {}};
}

}  // namespace wayfern
