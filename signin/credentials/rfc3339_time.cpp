#include "signin/credentials/rfc3339_time.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace vaded_login {
namespace {

// The digits of text[position, position + count) as a number; nothing when one is no digit.
std::optional<int> rfc3339Digits(std::string_view text, std::size_t position, std::size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t index = position; index < position + count; ++index) {
    const char digit = text[index];
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return value;
}

bool rfc3339Separator(std::string_view text, std::size_t position, char expected) {
  return position < text.size() && text[position] == expected;
}

}  // namespace

std::string rfc3339_text(UtcTime time) {
  using namespace std::chrono;
  // In whole seconds and a fraction: the start of the earliest day UtcTime reaches lies before what it holds.
  std::int64_t wholeSeconds = time.time_since_epoch().count() / 1'000'000'000;
  std::int64_t fraction = time.time_since_epoch().count() % 1'000'000'000;
  if (fraction < 0) {
    fraction += 1'000'000'000;
    --wholeSeconds;
  }
  const sys_seconds second{seconds(wholeSeconds)};
  const auto day = floor<days>(second);
  const year_month_day date(day);
  const hh_mm_ss clock(second - day);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                 static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                 clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  if (fraction % 1'000'000 == 0 && fraction != 0) {
    text += fmt::format(".{:03}", fraction / 1'000'000);
  } else if (fraction % 1'000 == 0 && fraction != 0) {
    text += fmt::format(".{:06}", fraction / 1'000);
  } else if (fraction != 0) {
    text += fmt::format(".{:09}", fraction);
  }
  return text + "Z";
}

std::optional<UtcTime> parse_rfc3339(std::string_view text) {
  using namespace std::chrono;
  const auto yearValue = rfc3339Digits(text, 0, 4);
  const auto monthValue = rfc3339Digits(text, 5, 2);
  const auto dayValue = rfc3339Digits(text, 8, 2);
  const auto hourValue = rfc3339Digits(text, 11, 2);
  const auto minuteValue = rfc3339Digits(text, 14, 2);
  const auto secondValue = rfc3339Digits(text, 17, 2);
  if (!yearValue || !monthValue || !dayValue || !hourValue || !minuteValue || !secondValue) return std::nullopt;
  if (!rfc3339Separator(text, 4, '-') || !rfc3339Separator(text, 7, '-') || !rfc3339Separator(text, 13, ':') ||
      !rfc3339Separator(text, 16, ':')) {
    return std::nullopt;
  }
  if (text[10] != 'T' && text[10] != 't') return std::nullopt;
  const year_month_day date{year(*yearValue), month(static_cast<unsigned>(*monthValue)),
                            day(static_cast<unsigned>(*dayValue))};
  if (!date.ok() || *hourValue > 23 || *minuteValue > 59 || *secondValue > 59) return std::nullopt;

  std::size_t position = 19;
  nanoseconds fraction{0};
  if (rfc3339Separator(text, position, '.')) {
    ++position;
    const std::size_t start = position;
    std::int64_t digits = 0;
    std::int64_t scale = 100'000'000;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      digits += (text[position] - '0') * scale;
      scale /= 10;
      ++position;
    }
    if (position == start) return std::nullopt;
    fraction = nanoseconds(digits);
  }
  minutes offset{0};
  if (position < text.size() && (text[position] == 'Z' || text[position] == 'z')) {
    ++position;
  } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    const auto offsetHours = rfc3339Digits(text, position + 1, 2);
    const auto offsetMinutes = rfc3339Digits(text, position + 4, 2);
    if (!offsetHours || !offsetMinutes || !rfc3339Separator(text, position + 3, ':') || *offsetHours > 23 ||
        *offsetMinutes > 59) {
      return std::nullopt;
    }
    offset = hours(*offsetHours) + minutes(*offsetMinutes);
    if (text[position] == '-') offset = -offset;
    position += 6;
  } else {
    return std::nullopt;
  }
  if (position != text.size()) return std::nullopt;
  // Summed in seconds: the nanoseconds since 1970 overflow 64 bits outside about 1677 to 2262.
  seconds wholeSeconds = sys_days(date).time_since_epoch() + hours(*hourValue) + minutes(*minuteValue) +
                         seconds(*secondValue) - offset;
  // Before 1970 the fraction counts back from the next second, so the earliest time does not overflow.
  if (wholeSeconds.count() < 0 && fraction.count() > 0) {
    wholeSeconds += seconds(1);
    fraction -= seconds(1);
  }
  std::int64_t count = 0;
  if (__builtin_mul_overflow(wholeSeconds.count(), std::int64_t{1'000'000'000}, &count) ||
      __builtin_add_overflow(count, fraction.count(), &count)) {
    return std::nullopt;
  }
  return UtcTime(nanoseconds(count));
}

UtcTime utc_now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace vaded_login
