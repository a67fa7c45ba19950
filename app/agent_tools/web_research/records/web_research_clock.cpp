#include "app/agent_tools/web_research/records/web_research_clock.hpp"

#include <fmt/format.h>

#include <optional>

namespace wayfern {
namespace {

constexpr int kMaximumOffsetHours = 14;

bool isASCIIDigit(char character) { return character >= '0' && character <= '9'; }

std::optional<std::chrono::seconds> offsetOf(std::string_view text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || !isASCIIDigit(text[1]) || !isASCIIDigit(text[2]) ||
      text[3] != ':' || !isASCIIDigit(text[4]) || !isASCIIDigit(text[5])) {
    return std::nullopt;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (hours > kMaximumOffsetHours || minutes > 59 || (hours == kMaximumOffsetHours && minutes != 0)) {
    return std::nullopt;
  }
  const std::chrono::seconds magnitude = std::chrono::hours(hours) + std::chrono::minutes(minutes);
  return text[0] == '-' ? -magnitude : magnitude;
}

std::string civilText(std::chrono::sys_seconds instant) {
  const auto day = std::chrono::floor<std::chrono::days>(instant);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(instant - day);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

}  // namespace

std::expected<WebResearchClock::Timestamp, WebResearchClock::Failure> WebResearchClock::timestampText(
    std::string_view utcOffset, std::chrono::system_clock::time_point instant) {
  const auto offset = offsetOf(utcOffset);
  if (!offset) return std::unexpected(Failure::invalidUTCOffset);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
  return Timestamp{std::string(utcOffset), civilText(seconds + *offset), civilText(seconds) + " UTC"};
}

}  // namespace wayfern
