#pragma once
// The instant the research tool observed its evidence, in the user's stated UTC offset and in UTC.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace wayfern {

struct WebResearchClock {
  struct Timestamp {
    std::string utcOffset;  // as supplied
    std::string localText;  // "yyyy-MM-dd HH:mm:ss" in the offset
    std::string utcText;    // "yyyy-MM-dd HH:mm:ss UTC"
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
  };
  enum class Failure { invalidUTCOffset };

  // The offset must be exactly "+HH:MM" or "-HH:MM" in ASCII, at most 14:00.
  static std::expected<Timestamp, Failure> timestampText(std::string_view utcOffset,
                                                         std::chrono::system_clock::time_point instant);
};

}  // namespace wayfern
