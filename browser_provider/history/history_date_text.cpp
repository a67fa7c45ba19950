#include "browser_provider/history/history_date_text.hpp"

#include <chrono>
#include <cstdio>

namespace browser_provider {

namespace {

using namespace std::chrono;

// Reads the text left to right; every read moves past what it took or fails.
class DateCursor {
 public:
  explicit DateCursor(std::string_view text) : text_(text) {}

  std::optional<int> number(std::size_t digits) {
    if (text_.size() < digits) return std::nullopt;
    int value = 0;
    for (const char digit : text_.substr(0, digits)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      value = value * 10 + (digit - '0');
    }
    text_.remove_prefix(digits);
    return value;
  }
  bool take(char expected) {
    if (text_.empty() || text_.front() != expected) return false;
    text_.remove_prefix(1);
    return true;
  }
  std::optional<char> peek() const { return text_.empty() ? std::nullopt : std::optional(text_.front()); }
  bool atEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// The fraction after the seconds' point, in nanoseconds: 1 to 9 digits.
std::optional<std::int64_t> fractionNanoseconds(DateCursor& cursor) {
  std::int64_t nanoseconds = 0;
  int digits = 0;
  while (cursor.peek() && *cursor.peek() >= '0' && *cursor.peek() <= '9') {
    if (++digits > 9) return std::nullopt;
    nanoseconds = nanoseconds * 10 + *cursor.number(1);
  }
  if (digits == 0) return std::nullopt;
  for (; digits < 9; ++digits) nanoseconds *= 10;
  return nanoseconds;
}

// The zone's offset east of UTC.
std::optional<minutes> zoneOffset(DateCursor& cursor) {
  if (cursor.take('Z')) return minutes(0);
  const bool east = cursor.take('+');
  if (!east && !cursor.take('-')) return std::nullopt;
  const auto hour = cursor.number(2);
  if (!hour || !cursor.take(':')) return std::nullopt;
  const auto minute = cursor.number(2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  const minutes offset = hours(*hour) + minutes(*minute);
  return east ? offset : -offset;
}

}  // namespace

std::optional<double> parseHistoryDateText(std::string_view text) {
  DateCursor cursor(text);
  const auto year = cursor.number(4);
  const auto month = cursor.take('-') ? cursor.number(2) : std::nullopt;
  const auto day = cursor.take('-') ? cursor.number(2) : std::nullopt;
  const auto hour = cursor.take('T') ? cursor.number(2) : std::nullopt;
  const auto minute = cursor.take(':') ? cursor.number(2) : std::nullopt;
  const auto second = cursor.take(':') ? cursor.number(2) : std::nullopt;
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::int64_t nanoseconds = 0;
  if (cursor.take('.')) {
    const auto fraction = fractionNanoseconds(cursor);
    if (!fraction) return std::nullopt;
    nanoseconds = *fraction;
  }
  const auto offset = zoneOffset(cursor);
  if (!offset || !cursor.atEnd()) return std::nullopt;
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const sys_seconds instant = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) - *offset;
  return static_cast<double>(instant.time_since_epoch().count()) * 1000.0 + static_cast<double>(nanoseconds) / 1e6;
}

std::string formatHistoryDateText(std::int64_t milliseconds) {
  const sys_time<std::chrono::milliseconds> instant{std::chrono::milliseconds(milliseconds)};
  const auto day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss time(instant - day);
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                    static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace browser_provider
