#include "platform/utc_time_text.hpp"

#include <cstdio>
#include <ctime>

namespace platform {

std::string utcTimeText(std::chrono::system_clock::time_point time, const char* format, UtcTimePrecision precision) {
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const auto seconds =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, format, &parts);
  if (precision == UtcTimePrecision::milliseconds) {
    length += static_cast<std::size_t>(
        std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(milliseconds - seconds * 1000)));
  }
  return std::string(text, length) + "Z";
}

}  // namespace platform
