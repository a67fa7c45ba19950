#include "app/agent_tools/web_research/rendering/declared_date_parser.hpp"

#include <array>
#include <cstdint>

namespace wayfern {
namespace {

using std::chrono::system_clock;

// What is left to read of the text; every reader consumes from the front or reports nothing.
class DateCursor {
 public:
  explicit DateCursor(std::string_view text) : rest_(text) {}

  bool atEnd() const { return rest_.empty(); }

  // Exactly `count` ASCII digits.
  std::optional<int> digits(std::size_t count) {
    if (rest_.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      const char c = rest_[index];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    rest_.remove_prefix(count);
    return value;
  }

  // One digit, then a second one when there is one.
  std::optional<int> oneOrTwoDigits() {
    auto value = digits(1);
    if (!value) return std::nullopt;
    if (auto next = digits(1)) return *value * 10 + *next;
    return value;
  }

  bool literal(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  // One of the names, ASCII letters compared without case; gives its index.
  template <std::size_t Count>
  std::optional<std::size_t> name(const std::array<std::string_view, Count>& names) {
    for (std::size_t index = 0; index < Count; ++index) {
      if (startsWithIgnoringCase(names[index])) {
        rest_.remove_prefix(names[index].size());
        return index;
      }
    }
    return std::nullopt;
  }

  // A fraction of a second: at least one digit; the digits beyond nanoseconds are read and dropped.
  std::optional<std::chrono::nanoseconds> fraction() {
    std::int64_t nanoseconds = 0;
    std::int64_t scale = 100'000'000;
    std::size_t count = 0;
    while (count < rest_.size() && rest_[count] >= '0' && rest_[count] <= '9') {
      nanoseconds += (rest_[count] - '0') * scale;
      scale /= 10;
      ++count;
    }
    if (count == 0) return std::nullopt;
    rest_.remove_prefix(count);
    return std::chrono::nanoseconds(nanoseconds);
  }

 private:
  bool startsWithIgnoringCase(std::string_view expected) const {
    if (rest_.size() < expected.size()) return false;
    for (std::size_t index = 0; index < expected.size(); ++index) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(rest_[index]) != lower(expected[index])) return false;
    }
    return true;
  }

  std::string_view rest_;
};

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The fixed zone table: names and their offsets from UTC in hours. "UTC" before "UT", so the longer
// name is read whole; "GMT" may be followed by an offset of its own.
constexpr std::array<std::string_view, 11> kZoneNames = {"GMT", "UTC", "UT",  "EST", "EDT", "CST",
                                                         "CDT", "MST", "MDT", "PST", "PDT"};
constexpr std::array<int, 11> kZoneHours = {0, 0, 0, -5, -4, -6, -5, -7, -6, -8, -7};
constexpr std::size_t kGMTZone = 0;

std::optional<std::chrono::sys_days> calendarDate(int year, int month, int day) {
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

std::optional<std::chrono::seconds> timeOfDay(int hours, int minutes, int seconds) {
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

// "yyyy-MM-dd".
std::optional<std::chrono::sys_days> readCalendarDate(DateCursor& cursor) {
  const auto year = cursor.digits(4);
  if (!year || !cursor.literal("-")) return std::nullopt;
  const auto month = cursor.digits(2);
  if (!month || !cursor.literal("-")) return std::nullopt;
  const auto day = cursor.digits(2);
  if (!day) return std::nullopt;
  return calendarDate(*year, *month, *day);
}

// "HH:mm:ss".
std::optional<std::chrono::seconds> readTimeOfDay(DateCursor& cursor) {
  const auto hours = cursor.digits(2);
  if (!hours || !cursor.literal(":")) return std::nullopt;
  const auto minutes = cursor.digits(2);
  if (!minutes || !cursor.literal(":")) return std::nullopt;
  const auto seconds = cursor.digits(2);
  if (!seconds) return std::nullopt;
  return timeOfDay(*hours, *minutes, *seconds);
}

// A sign and an offset of at most 23:59, the minutes given after a colon.
std::optional<std::chrono::minutes> readSignedOffset(DateCursor& cursor, bool singleHourDigitAllowed,
                                                     bool minutesRequired) {
  int sign = 0;
  if (cursor.literal("+")) sign = 1;
  else if (cursor.literal("-")) sign = -1;
  else return std::nullopt;
  const auto hours = singleHourDigitAllowed ? cursor.oneOrTwoDigits() : cursor.digits(2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (cursor.literal(":")) {
    const auto read = cursor.digits(2);
    if (!read || *read > 59) return std::nullopt;
    minutes = *read;
  } else if (minutesRequired) {
    return std::nullopt;
  }
  return std::chrono::minutes(sign * (*hours * 60 + minutes));
}

std::optional<system_clock::time_point> internetDateTime(std::string_view text, bool withFraction) {
  DateCursor cursor(text);
  const auto date = readCalendarDate(cursor);
  if (!date || !cursor.literal("T")) return std::nullopt;
  const auto time = readTimeOfDay(cursor);
  if (!time) return std::nullopt;
  std::chrono::nanoseconds fraction{0};
  if (withFraction) {
    if (!cursor.literal(".")) return std::nullopt;
    const auto read = cursor.fraction();
    if (!read) return std::nullopt;
    fraction = *read;
  }
  std::chrono::minutes offset{0};
  if (!cursor.literal("Z")) {
    const auto read = readSignedOffset(cursor, false, true);
    if (!read) return std::nullopt;
    offset = *read;
  }
  if (!cursor.atEnd()) return std::nullopt;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      date->time_since_epoch() + *time + fraction - offset));
}

std::optional<system_clock::time_point> plainCalendarDate(std::string_view text) {
  DateCursor cursor(text);
  const auto date = readCalendarDate(cursor);
  if (!date || !cursor.atEnd()) return std::nullopt;
  return system_clock::time_point(*date);
}

// "EEE, dd MMM yyyy HH:mm:ss z".
std::optional<system_clock::time_point> httpDate(std::string_view text) {
  DateCursor cursor(text);
  if (!cursor.name(kDayNames) || !cursor.literal(", ")) return std::nullopt;
  const auto day = cursor.oneOrTwoDigits();
  if (!day || !cursor.literal(" ")) return std::nullopt;
  const auto month = cursor.name(kMonthNames);
  if (!month || !cursor.literal(" ")) return std::nullopt;
  const auto year = cursor.digits(4);
  if (!year || !cursor.literal(" ")) return std::nullopt;
  const auto time = readTimeOfDay(cursor);
  if (!time || !cursor.literal(" ")) return std::nullopt;
  const auto zone = cursor.name(kZoneNames);
  if (!zone) return std::nullopt;
  std::chrono::minutes offset = std::chrono::hours(kZoneHours[*zone]);
  if (*zone == kGMTZone && !cursor.atEnd()) {
    const auto read = readSignedOffset(cursor, true, false);
    if (!read) return std::nullopt;
    offset = *read;
  }
  if (!cursor.atEnd()) return std::nullopt;
  const auto date = calendarDate(*year, static_cast<int>(*month) + 1, *day);
  if (!date) return std::nullopt;
  return system_clock::time_point(date->time_since_epoch() + *time - offset);
}

}  // namespace

std::optional<system_clock::time_point> DeclaredDateParser::parse(std::string_view text) {
  if (auto instant = internetDateTime(text, true)) return instant;
  if (auto instant = internetDateTime(text, false)) return instant;
  if (auto instant = plainCalendarDate(text)) return instant;
  return httpDate(text);
}

}  // namespace wayfern
