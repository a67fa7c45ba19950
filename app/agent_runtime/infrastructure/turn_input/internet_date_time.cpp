#include "app/agent_runtime/infrastructure/turn_input/internet_date_time.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace wayfern {

namespace {

constexpr std::size_t kMaximumFractionDigits = 9;

// Reads exactly `count` decimal digits at `position` and moves past them.
std::optional<int> readDigits(std::string_view text, std::size_t& position, std::size_t count) {
  if (text.size() - position < count) return std::nullopt;
  int value = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const char character = text[position + index];
    if (character < '0' || character > '9') return std::nullopt;
    value = value * 10 + (character - '0');
  }
  position += count;
  return value;
}

bool readCharacter(std::string_view text, std::size_t& position, char expected) {
  if (position >= text.size() || text[position] != expected) return false;
  ++position;
  return true;
}

}  // namespace

std::string formatInternetDateTime(std::chrono::system_clock::time_point instant, std::chrono::minutes offset) {
  using namespace std::chrono;
  const auto local = floor<milliseconds>(instant) + offset;
  const auto day = floor<days>(local);
  const year_month_day date(day);
  const hh_mm_ss time(local - day);
  const auto offsetMinutes = std::abs(offset.count());
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                    static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  std::string result(text, static_cast<std::size_t>(length));
  if (offset == minutes::zero()) return result + "Z";
  std::snprintf(text, sizeof text, "%c%02d:%02d", offset < minutes::zero() ? '-' : '+',
                static_cast<int>(offsetMinutes / 60), static_cast<int>(offsetMinutes % 60));
  return result + text;
}

std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text) {
  using namespace std::chrono;
  std::size_t position = 0;
  const auto yearValue = readDigits(text, position, 4);
  if (!yearValue || !readCharacter(text, position, '-')) return std::nullopt;
  const auto monthValue = readDigits(text, position, 2);
  if (!monthValue || !readCharacter(text, position, '-')) return std::nullopt;
  const auto dayValue = readDigits(text, position, 2);
  if (!dayValue || !readCharacter(text, position, 'T')) return std::nullopt;
  const auto hourValue = readDigits(text, position, 2);
  if (!hourValue || !readCharacter(text, position, ':')) return std::nullopt;
  const auto minuteValue = readDigits(text, position, 2);
  if (!minuteValue || !readCharacter(text, position, ':')) return std::nullopt;
  const auto secondValue = readDigits(text, position, 2);
  if (!secondValue || !readCharacter(text, position, '.')) return std::nullopt;

  std::int64_t nanosecondValue = 0;
  std::size_t fractionDigits = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    if (++fractionDigits > kMaximumFractionDigits) return std::nullopt;
    nanosecondValue = nanosecondValue * 10 + (text[position] - '0');
    ++position;
  }
  if (fractionDigits == 0) return std::nullopt;
  for (std::size_t digit = fractionDigits; digit < kMaximumFractionDigits; ++digit) nanosecondValue *= 10;

  minutes offset{0};
  if (readCharacter(text, position, 'Z')) {
    // UTC.
  } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    const bool negative = text[position++] == '-';
    const auto offsetHours = readDigits(text, position, 2);
    if (!offsetHours || !readCharacter(text, position, ':')) return std::nullopt;
    const auto offsetMinutes = readDigits(text, position, 2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    offset = hours(*offsetHours) + minutes(*offsetMinutes);
    if (negative) offset = -offset;
  } else {
    return std::nullopt;
  }
  if (position != text.size()) return std::nullopt;

  const year_month_day date{year(*yearValue), month(static_cast<unsigned>(*monthValue)),
                            day(static_cast<unsigned>(*dayValue))};
  if (!date.ok() || *hourValue > 23 || *minuteValue > 59 || *secondValue > 59) return std::nullopt;
  // Whole seconds first: the clock's own duration cannot hold every four-digit year, so an instant
  // outside its range does not parse instead of overflowing.
  const sys_seconds instant = sys_days(date) + hours(*hourValue) + minutes(*minuteValue) + seconds(*secondValue) - offset;
  constexpr auto earliest = time_point_cast<seconds>(system_clock::time_point::min()) + seconds(1);
  constexpr auto latest = time_point_cast<seconds>(system_clock::time_point::max()) - seconds(1);
  if (instant < earliest || instant > latest) return std::nullopt;
  return time_point_cast<system_clock::duration>(instant) +
         duration_cast<system_clock::duration>(nanoseconds(nanosecondValue));
}

}  // namespace wayfern
